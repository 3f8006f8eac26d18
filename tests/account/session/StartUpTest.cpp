/*
 * Tests what a program start loads into the shared user, the settings and the shelf caches,
 * depending on the stored user rows and their exit status. The tests write rows through the
 * fixture's helpers, call load(), which runs one UserInitService job up to its finish signal, and
 * then read the statics of UserService and FileUIService. The last test puts a sign-out between
 * two loads, so the second load works on what the sign-out left in storage.
 */
#include "account/session/SignOutService.h"
#include "account/session/UserInitService.h"
#include "tests/account/session/SessionTestSupport.h"

#include <QThreadPool>

namespace {

class StartUp : public SessionTest {
protected:
    // Receiver of the queued finish signal. It lives in the test's thread, so the lambda that sets
    // the flag runs there and not on the pool's thread.
    QObject context;

    // Runs the start-up load on a pool, as the hub does; waits for its signal.
    void load() {
        bool finished = false;
        auto* job = new UserInitService(settings.get());
        QObject::connect(job, &UserInitService::initUserFinish, &context, [&] { finished = true; },
                         Qt::QueuedConnection);
        // The pool's destructor waits for its job, so the job has ended by the time load()
        // returns.
        QThreadPool pool;
        pool.start(job);
        ASSERT_TRUE(waitFor([&] { return finished; }));
    }
    static int cachedBooks() { return int(FileUIService::FileEBookList->size()); }
};

TEST_F(StartUp, AnEmptyTableKeepsTheGuest) {
    storeBook(User::NoneLoginUserId, 3, 1, 10);
    load();
    EXPECT_EQ(UserService::USER->userId, QStringLiteral("-1"));
    EXPECT_EQ(settings->getUserId(), QStringLiteral("-1"));
    EXPECT_EQ(cachedBooks(), 1);
}

TEST_F(StartUp, ASignedOutUserComesBackAsTheGuestWithoutItsToken) {
    storeUser("77", "tk-77", "13100000000", 100);
    storeBook("77", 3, 1, 10);
    // The exit status is saved for the user the settings are on, hence the switch to 77 and back.
    // Since the guest is current again before the load, finding 77 afterwards shows that the load
    // itself switched the settings.
    settings->init("77");
    settings->saveUserExitStatus(true);
    settings->init(User::NoneLoginUserId);
    FileEntity* previous = cacheBook(9);

    load();
    User* user = UserService::USER;
    EXPECT_EQ(user->userId, QStringLiteral("-1"));
    EXPECT_TRUE(user->userToken.isEmpty());
    EXPECT_EQ(user->userName, QStringLiteral("13100000000"));
    EXPECT_EQ(user->nickName, QStringLiteral("nick 77"));
    EXPECT_EQ(settings->getUserId(), QStringLiteral("77"));  // the sign-in form's user
    EXPECT_EQ(FileUIService::FileEBookMap->value(9), previous);  // caches untouched
}

TEST_F(StartUp, TheNewestSignedInUserGetsItsShelf) {
    // The last argument decides who is newest: 78 has 300 against 100 and 200. It is stored second
    // of three, so taking simply the first or the last row would fail.
    storeUser("77", "tk-77", "131", 100);
    storeUser("78", "tk-78", "132", 300);
    storeUser("79", "tk-79", "133", 200);
    storeCategory("78", 1, QStringLiteral("默认分类"));
    storeCategory("78", 2, QStringLiteral("小说"));
    storeBook("78", 3, 1, 10);
    storeBook("78", 4, 2, 20);
    storeBook("77", 5, 1, 30);
    // Book 9 is only in the cache and book 5 belongs to 77: the first must go when the caches are
    // refilled, the second must not come in.
    cacheBook(9);
    UserService::USER->invitationCode = QStringLiteral("stale");

    load();
    User* user = UserService::USER;
    EXPECT_EQ(user->userId, QStringLiteral("78"));
    EXPECT_EQ(user->userToken, QStringLiteral("tk-78"));
    EXPECT_TRUE(user->invitationCode.isEmpty());  // until the user info fills it
    EXPECT_EQ(settings->getUserId(), QStringLiteral("78"));
    EXPECT_TRUE(FileUIService::FileEBookMap->contains(3));
    EXPECT_TRUE(FileUIService::FileEBookMap->contains(4));
    EXPECT_FALSE(FileUIService::FileEBookMap->contains(5));
    EXPECT_FALSE(FileUIService::FileEBookMap->contains(9));
    EXPECT_EQ(CategoryUIService::CategoryMap->size(), 2);
    for (int category : {1, 2}) {
        const QList<FileEntity*>* group = FileUIService::FileEBookCategoryGroupMap->value(category);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->last()->bookId, FileUIService::PlaceholderBookId);
    }
}

TEST_F(StartUp, SignOutForgetsTheTokenAndAStartAfterItShowsTheGuest) {
    const QString uid = QString::number(seeded.uid);
    storeUser(uid, seeded.token, kPhone, 100);
    load();
    ASSERT_EQ(UserService::USER->userToken, q(seeded.token));
    cacheBook(9);

    SignOutService::signOut(settings.get());
    User* user = UserService::USER;
    EXPECT_EQ(user->userId, QStringLiteral("-1"));
    EXPECT_TRUE(user->userToken.isEmpty());
    EXPECT_EQ(user->userName, QString::fromLatin1(kPhone));
    EXPECT_EQ(settings->getUserId(), QStringLiteral("-1"));
    EXPECT_TRUE(UserConfigService::storedExitStatus(uid));
    EXPECT_TRUE(FileUIService::FileEBookList->isEmpty());
    // Read back from storage, since the user in memory could have lost its token while the row
    // kept it.
    std::unique_ptr<User> row(UserService().loadByUserId(uid));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->userToken.isEmpty());

    // The server heard of it with the token and id of the user who left.
    ASSERT_TRUE(waitFor([&] { return requestCount() == 1 && lastRequest().status != 0; }));
    const standin::LoggedRequest request = lastRequest();
    EXPECT_EQ(request.path, "/api/user/logout");
    EXPECT_EQ(request.status, 200);
    EXPECT_EQ(header(request, "token"), seeded.token);
    EXPECT_EQ(bodyOf(request).value("param").toObject().value("data").toString(), uid);

    // The row of the user who left is still stored, yet the load must not bring it back as signed
    // in.
    load();
    EXPECT_EQ(UserService::USER->userId, QStringLiteral("-1"));
    EXPECT_TRUE(UserService::USER->userToken.isEmpty());
}

}  // namespace
