#include "shell/start/SplashHandOver.h"

#include <QPixmap>
#include <QSplashScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QPixmap picture() {
    QPixmap pixmap(40, 30);
    pixmap.fill(Qt::white);
    return pixmap;
}

}  // namespace

TEST(SplashHandOverTest, TheSplashClosesOnceTheShownWindowIsExposedAndNotBefore) {
    QSplashScreen splash(picture());
    splash.show();
    QWidget window;
    window.resize(200, 100);
    window.show();
    // The window's expose comes through the event loop.
    ASSERT_FALSE(window.windowHandle()->isExposed());
    SplashHandOver::closeWhenShown(&splash, &window);
    EXPECT_TRUE(splash.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 60000));
    EXPECT_TRUE(window.windowHandle()->isExposed());
}

TEST(SplashHandOverTest, AWindowAlreadyOnTheScreenClosesTheSplashWithoutAnExpose) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    QSplashScreen splash(picture());
    splash.show();
    SplashHandOver::closeWhenShown(&splash, &window);
    EXPECT_FALSE(splash.isVisible());
}

TEST(SplashHandOverTest, AWindowNeverExposedClosesTheSplashAfterTheWait) {
    QSplashScreen splash(picture());
    splash.show();
    QWidget window;
    window.resize(200, 100);
    // Its native window exists but is never shown, so no expose comes.
    window.winId();
    SplashHandOver::closeWhenShown(&splash, &window);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 60000));
}
