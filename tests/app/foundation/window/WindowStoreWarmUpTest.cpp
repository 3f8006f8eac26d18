#include "app/foundation/window/WindowStoreWarmUp.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The native windows made while it watches: their sizes, and whether each
// was shown or outlived the watch.
class NativeWindows : public QObject {
public:
    struct Made {
        QSize size;
        bool shown = false;
        bool destroyed = false;
    };
    std::vector<Made> made;

    bool eventFilter(QObject* object, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(object);
        if (!window || event->type() != QEvent::PlatformSurface) return false;
        const auto type = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        if (type == QPlatformSurfaceEvent::SurfaceCreated) {
            made.push_back({window->size(), window->isVisible(), false});
            windows.push_back(window);
        } else {
            for (std::size_t i = 0; i < windows.size(); ++i) {
                if (windows[i] == window && !made[i].destroyed) {
                    made[i].destroyed = true;
                    made[i].shown = made[i].shown || window->isVisible();
                }
            }
        }
        return false;
    }

private:
    std::vector<QWindow*> windows;
};

TEST(WindowStoreWarmUpTest, OnXTwoHiddenWindowsOfTheSizeComeAndGoAndOffXNone) {
    struct Case {
        const char* name;
        bool onX;
        QSize size;
        std::size_t windows;
    } cases[] = {
        {"on X", true, QSize(1440, 860), 2},
        {"off X", false, QSize(1440, 860), 0},
        {"no screen", true, QSize(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeWindows watch;
        QCoreApplication::instance()->installEventFilter(&watch);
        WindowStoreWarmUp::run(c.size, true, c.onX);
        QCoreApplication::instance()->removeEventFilter(&watch);
        ASSERT_EQ(c.windows, watch.made.size());
        for (const NativeWindows::Made& made : watch.made) {
            EXPECT_EQ(c.size, made.size);
            EXPECT_FALSE(made.shown);
            EXPECT_TRUE(made.destroyed);
        }
    }
}

// The server's notice of a change to the window's title, as the toolkit
// hands it over: the server has caught up with the requests before it.
void serverCaughtUp(const QWindow& window) {
    xcb_property_notify_event_t notify{};
    notify.response_type = XCB_PROPERTY_NOTIFY;
    notify.window = static_cast<uint32_t>(window.winId());
    notify.atom = XCB_ATOM_WM_NAME;
    xcb_generic_event_t event{};
    static_assert(sizeof notify <= sizeof event, "one event's bytes");
    std::memcpy(&event, &notify, sizeof notify);
    long result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
}

// Behind the server, each store waits for the server to have caught up with
// what came before it, the first store included; none is made for a window
// that goes first, nor once what it runs until has gone.
TEST(WindowStoreWarmUpTest, BehindTheServerEachStoreWaitsForItToCatchUp) {
    const QSize size(1440, 860);
    NativeWindows watch;
    QWindow shown;
    shown.create();
    auto gone = std::make_unique<QWindow>();
    gone->create();
    QObject until;
    QCoreApplication::instance()->installEventFilter(&watch);
    WindowStoreWarmUp::runBehind(&shown, size, &until, true);
    EXPECT_EQ(0u, watch.made.size()) << "the server has not caught up yet";
    serverCaughtUp(shown);
    EXPECT_EQ(1u, watch.made.size());
    serverCaughtUp(shown);
    EXPECT_EQ(2u, watch.made.size());
    serverCaughtUp(shown);
    EXPECT_EQ(2u, watch.made.size());
    for (const NativeWindows::Made& made : watch.made) {
        EXPECT_EQ(size, made.size);
        EXPECT_FALSE(made.shown);
        EXPECT_TRUE(made.destroyed);
    }

    WindowStoreWarmUp::runBehind(gone.get(), size, &until, true);
    gone.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(2u, watch.made.size());

    auto opened = std::make_unique<QObject>();
    WindowStoreWarmUp::runBehind(&shown, size, opened.get(), true);
    serverCaughtUp(shown);
    EXPECT_EQ(3u, watch.made.size());
    opened.reset();
    serverCaughtUp(shown);
    EXPECT_EQ(3u, watch.made.size()) << "a book opened: no store after";
    QCoreApplication::instance()->removeEventFilter(&watch);
}

}  // namespace
