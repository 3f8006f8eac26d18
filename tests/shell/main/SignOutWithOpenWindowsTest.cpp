#include "tests/shell/OpenMapFixture.h"

// The map's window is open when the user is signed out.
class SignOutWithOpenWindowsTest : public OpenMapTest {};

// The server signs the user out (905) while the map is open: the user's shelf,
// and the map's entry in it, stay until the window has closed, so its saves and
// its close work on what they hold; then the guest's shelf follows.
TEST_F(SignOutWithOpenWindowsTest, TheServersSignOutWaitsForTheOpenWindows) {
    MindWidget* window = openMap();
    ASSERT_NE(window, nullptr);
    QPointer<QWidget> dialog = window->window();
    server->scriptFault("/api/category/v1/sync", standin::Fault::status(905, "登录已过期"));
    hub->syncData();
    ASSERT_TRUE(waitFor([&] { return !presenter.shown.isEmpty(); }));
    settle();
    EXPECT_TRUE(presenter.shown.last().text.contains(QStringLiteral("登录已过期")));
    EXPECT_FALSE(hub->isLogin());
    EXPECT_FALSE(log.contains(QStringLiteral("title.toUnLogin")));
    // Under ASan, reading an entity the reload freed stops the test here.
    EXPECT_EQ(window->getFileEntity()->bookId, kMap);

    // The window renames and saves its map through the entity it holds.
    window->setTitleName(QStringLiteral("Plan B"));
    save(window);
    EXPECT_EQ(FileUIService::FileEBookMap->value(kMap), window->getFileEntity());
    EXPECT_EQ(storedName(), QStringLiteral("Plan B"));

    EXPECT_TRUE(dialog->close());
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("title.toUnLogin")); }));
    settle();
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(FileUIService::FileEBookMap->isEmpty());
    EXPECT_EQ(hub->getUser()->userId, User::NoneLoginUserId);
}

// Switching account is refused while the map is open, as quitting is; once it
// has closed, the switch signs the user out.
TEST_F(SignOutWithOpenWindowsTest, SwitchingAccountWaitsForTheOpenWindows) {
    MindWidget* window = openMap();
    ASSERT_NE(window, nullptr);
    QPointer<QWidget> dialog = window->window();
    hub->accountService()->switchUser();
    // Under ASan, reading an entity the sign-out freed stops the test here.
    EXPECT_EQ(window->getFileEntity()->bookId, kMap);
    EXPECT_TRUE(hub->isLogin());
    EXPECT_EQ(hub->getUser()->userId, uid);
    EXPECT_TRUE(!presenter.shown.isEmpty() && presenter.shown.last().text.contains(QStringLiteral("请先关闭")));

    window->setTitleName(QStringLiteral("Plan C"));
    save(window);
    EXPECT_EQ(FileUIService::FileEBookMap->value(kMap), window->getFileEntity());
    EXPECT_EQ(storedName(), QStringLiteral("Plan C"));
    EXPECT_TRUE(dialog->close());
    settle();
    EXPECT_FALSE(dialog);

    hub->accountService()->switchUser();
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("title.toUnLogin")); }));
    settle();
    EXPECT_FALSE(hub->isLogin());
    EXPECT_TRUE(FileUIService::FileEBookMap->isEmpty());
}
