/*
 * Checks a one-time callback that tells when the X server has caught up with a window. With the
 * last argument true the callback waits for the server's property notice about the window's title;
 * with false it comes from the event loop. The tests forge the notice and pass it through the
 * event dispatcher, then count the calls.
 */
#include "app/foundation/window/ServerCaughtUp.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

namespace {

// A property notice as the toolkit hands it over from the X server.
xcb_generic_event_t propertyNotify(uint8_t type, uint32_t window, uint32_t atom) {
    xcb_property_notify_event_t notify{};
    // The type comes from the caller, so a case can add the 0x80 bit of an event sent by a client.
    notify.response_type = type;
    notify.window = window;
    notify.atom = atom;
    xcb_generic_event_t bytes{};
    static_assert(sizeof notify <= sizeof bytes, "one event's bytes");
    std::memcpy(&bytes, &notify, sizeof notify);
    return bytes;
}

// Runs the native event filters installed on the dispatcher, as for a real event; true would mean
// that one of them swallowed it.
bool deliver(xcb_generic_event_t event) {
    long result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
}

}  // namespace

TEST(ServerCaughtUpTest, OnXItCallsBackAtTheServersNoticeOfTheWindowsTitleOnce) {
    struct Case {
        const char* name;
        uint8_t type;
        bool ownWindow;
        uint32_t atom;
        bool calledBack;
    } cases[] = {
        {"the window's title", XCB_PROPERTY_NOTIFY, true, XCB_ATOM_WM_NAME, true},
        {"another window's title", XCB_PROPERTY_NOTIFY, false, XCB_ATOM_WM_NAME, false},
        {"another property of the window", XCB_PROPERTY_NOTIFY, true, XCB_ATOM_WM_HINTS, false},
        {"sent by another client", XCB_PROPERTY_NOTIFY | 0x80, true, XCB_ATOM_WM_NAME, false},
    };
    for (const Case& c : cases) {
        QWindow window;
        window.setTitle(QStringLiteral("Title"));
        window.create();
        QWindow other;
        other.create();
        int calls = 0;
        ServerCaughtUp::call(&window, [&calls] { ++calls; }, true);
        // Flushing the posted events shows that on X the callback does not come from the event
        // loop, and that the title is still the same afterwards.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(calls, 0) << c.name;
        EXPECT_EQ(window.title(), QStringLiteral("Title")) << c.name;
        const auto native = static_cast<uint32_t>((c.ownWindow ? window : other).winId());
        // Delivered twice: the second notice must not call back again, and both must pass on to
        // the rest of the program.
        for (int i = 0; i < 2; ++i) EXPECT_FALSE(deliver(propertyNotify(c.type, native, c.atom))) << c.name;
        EXPECT_EQ(calls, c.calledBack ? 1 : 0) << c.name;
    }
}

TEST(ServerCaughtUpTest, OffXItCallsBackFromTheEventLoop) {
    QWindow window;
    window.create();
    int calls = 0;
    ServerCaughtUp::call(&window, [&calls] { ++calls; }, false);
    EXPECT_EQ(calls, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 1);
}

TEST(ServerCaughtUpTest, AWindowDeletedFirstNeverCallsBack) {
    auto window = std::make_unique<QWindow>();
    window->create();
    // Read while the window still exists, since the notice is delivered after its deletion.
    const auto native = static_cast<uint32_t>(window->winId());
    int calls = 0;
    ServerCaughtUp::call(window.get(), [&calls] { ++calls; }, true);
    window.reset();
    deliver(propertyNotify(XCB_PROPERTY_NOTIFY, native, XCB_ATOM_WM_NAME));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0);
}
