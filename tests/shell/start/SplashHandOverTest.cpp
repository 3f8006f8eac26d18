#include "shell/start/SplashHandOver.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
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

// A shown splash as the start makes it: the hand-over deletes it; the test
// does when the hand-over has not.
class Splash {
public:
    Splash() : splash(new QSplashScreen(picture())) { splash->show(); }
    ~Splash() { delete splash.data(); }
    QSplashScreen* get() const { return splash.data(); }
    bool isVisible() const { return splash && splash->isVisible(); }

private:
    QPointer<QSplashScreen> splash;
};

}  // namespace

TEST(SplashHandOverTest, TheSplashClosesOnceTheShownWindowIsExposedAndNotBefore) {
    Splash splash;
    QWidget window;
    window.resize(200, 100);
    window.show();
    // The window's expose comes through the event loop.
    ASSERT_FALSE(window.windowHandle()->isExposed());
    SplashHandOver::closeWhenShown(splash.get(), &window);
    EXPECT_TRUE(splash.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 60000));
    EXPECT_TRUE(window.windowHandle()->isExposed());
}

TEST(SplashHandOverTest, AWindowAlreadyOnTheScreenClosesTheSplashWithoutAnExpose) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    Splash splash;
    SplashHandOver::closeWhenShown(splash.get(), &window);
    EXPECT_FALSE(splash.isVisible());
}

TEST(SplashHandOverTest, AWindowNeverExposedClosesTheSplashAfterTheWait) {
    Splash splash;
    QWidget window;
    window.resize(200, 100);
    // Its native window exists but is never shown, so no expose comes.
    window.winId();
    SplashHandOver::closeWhenShown(splash.get(), &window);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 60000));
}

TEST(SplashHandOverTest, TheClosedSplashIsDeletedWithItsPicture) {
    QPointer<QSplashScreen> splash = new QSplashScreen(picture());
    splash->show();
    QWidget window;
    window.resize(200, 100);
    window.show();
    SplashHandOver::closeWhenShown(splash.data(), &window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 60000));
    delete splash.data();
}

TEST(SplashHandOverTest, TheClosedSplashGoesWhenTheWindowSystemHasCaughtUpNotAfterTheEventsThatFollow) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    QPointer<QSplashScreen> splash = new QSplashScreen(picture());
    splash->show();
    SplashHandOver::closeWhenShown(splash.data(), &window);
    // Off X the window system has caught up at once; a deletion left to a
    // later turn of the event loop would come after the paints read with
    // the server's notice, and wait for their frames.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(splash.isNull());
    delete splash.data();
}
