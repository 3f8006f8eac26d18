#include "app/foundation/window/ServerCaughtUp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <utility>

namespace {

// Where no notice comes (a toolkit built without Xlib sets no WM_NAME), the
// server is taken to have caught up by then.
constexpr int GiveUpMs = 1000;

}  // namespace

ServerCaughtUp::ServerCaughtUp(QWindow* window, std::function<void()> then)
    : QObject(window), native(static_cast<uint32_t>(window->winId())), then(std::move(then))
{
}

ServerCaughtUp::~ServerCaughtUp()
{
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

void ServerCaughtUp::call(QWindow* window, std::function<void()> then)
{
    call(window, std::move(then), QGuiApplication::platformName() == QLatin1String("xcb"));
}

void ServerCaughtUp::call(QWindow* window, std::function<void()> then, bool onX)
{
    auto* wait = new ServerCaughtUp(window, std::move(then));
    if (!onX) {
        QMetaObject::invokeMethod(wait, &ServerCaughtUp::finish, Qt::QueuedConnection);
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(wait);
    window->setTitle(window->title());
    QTimer::singleShot(GiveUpMs, wait, &ServerCaughtUp::finish);
}

bool ServerCaughtUp::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // One another client sent has the top bit set: not the server's notice.
    if (event->response_type != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    if (property->window == native && property->atom == XCB_ATOM_WM_NAME) finish();
    return false;
}

void ServerCaughtUp::finish()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
    const std::function<void()> call = std::move(then);
    then = nullptr;
    // The call may delete the window and with it this: nothing of this is used after it.
    deleteLater();
    if (call) call();
}
