#include "shell/start/XLocaleStart.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

// Xlib's locale is loaded only where the application opens an X display.
TEST(XLocaleStartTest, LoadsOnlyWhereTheApplicationRunsOnX) {
    struct Case {
        const char* platform;
        const char* display;
        bool onX;
    };
    const Case cases[] = {
        {"", ":0", true},          {"xcb", ":0", true},       {"xcb:nograb", ":1", true},
        {"offscreen", ":0", false}, {"wayland", ":0", false}, {"", "", false},
        {"xcb", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XLocaleStart::onX(c.platform, c.display), c.onX) << c.platform << " " << c.display;
    }
}

// The thread loads Xlib's database for the locale the application object sets
// from the environment, which it sets first; off X nothing changes.
TEST(XLocaleStartTest, SetsTheEnvironmentsLocaleBeforeItsThreadLoads) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const QByteArray variable = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C.UTF-8");
    std::setlocale(LC_ALL, "C");

    XLocaleStart::begin("offscreen", ":0");
    XLocaleStart::finish();
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");

    XLocaleStart::begin("xcb", ":0");
    XLocaleStart::finish();
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");

    if (variable.isNull()) {
        qunsetenv("LC_ALL");
    } else {
        qputenv("LC_ALL", variable);
    }
    std::setlocale(LC_ALL, before.c_str());
}
