#include "account/session/UserDataService.h"
#include "tests/account/session/SessionTestSupport.h"

#include <QPointer>
#include <QThreadPool>

namespace {

class UserData : public SessionTest {
protected:
    QThreadPool pool;
    std::unique_ptr<UserDataService> data;

    void SetUp() override {
        SessionTest::SetUp();
        data = std::make_unique<UserDataService>(&pool, settings.get());
    }
    void TearDown() override {
        pool.waitForDone();
        data.reset();
        SessionTest::TearDown();
    }
    void signIn(const char* id = "77", const char* token = "tk-77") {
        UserService::USER->userId = QString::fromLatin1(id);
        UserService::USER->userToken = QString::fromLatin1(token);
        settings->init(QString::fromLatin1(id));
    }
    QList<int> recentIds() const {
        QList<int> ids;
        for (const FileEntity* book : *data->getRecentBookList()) ids << book->bookId;
        return ids;
    }
};

TEST_F(UserData, StoredRecentIdsOfBooksNoLongerOnTheShelfDropOut) {
    signIn();
    cacheBook(12);
    cacheBook(30);
    struct Case {
        const char* stored;
        QList<int> expected;
    } cases[] = {
        {"12;;7", {12}}, {"30;12", {30, 12}}, {"", {}}, {"x;12;12a;30", {12, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        settings->saveRecentRead(QString::fromLatin1(c.stored));
        data->loadRecentRead();
        EXPECT_EQ(recentIds(), c.expected);
    }
}

TEST_F(UserData, ARecentReadMovesToTheFrontAndReachesTheServer) {
    signIn();
    FileEntity* first = cacheBook(12, 1);
    FileEntity* second = cacheBook(30, 1);
    server.script("/api/book/v1/saveLatestReadBook", ok("1700000000555"));

    // One at a time: replies to jobs running together may come in any order.
    const auto read = [&](FileEntity* book, const char* stored) {
        data->saveUserRecentRead(book);
        return waitFor([&] { return settings->getRecentRead() == QLatin1String(stored); });
    };
    ASSERT_TRUE(read(first, "12"));
    ASSERT_TRUE(read(second, "30;12"));
    ASSERT_TRUE(read(first, "12;30"));
    EXPECT_EQ(recentIds(), (QList<int>{12, 30}));
    const QList<FileEntity*>* group = FileUIService::FileEBookCategoryGroupMap->value(1);
    ASSERT_TRUE(waitFor([&] { return first->times == 1700000000555LL && group->first() == first; }));
    for (const LoopbackServer::Request& request : server.requests()) {
        EXPECT_EQ(request.header("token"), "tk-77");
        EXPECT_EQ(request.path, "/api/book/v1/saveLatestReadBook");
    }
    EXPECT_EQ(bodyOf(server.requests().back()).value("param").toObject().value("data").toString(), "12");
}

TEST_F(UserData, TheRecentReadJobStoresTheListAsItWasWhenMade) {
    signIn();
    FileEntity* book = cacheBook(12);
    cacheBook(30);
    LoopbackServer::Reply slow = ok("5");
    slow.delayMs = 300;
    server.script("/api/book/v1/saveLatestReadBook", slow);
    data->saveUserRecentRead(book);
    data->getRecentBookList()->clear();  // the UI thread goes on changing the list
    ASSERT_TRUE(waitFor([&] { return book->times == 5; }));
    ASSERT_TRUE(waitFor([&] { return settings->getRecentRead() == "12"; }));
}

TEST_F(UserData, TheGuestKeepsNothingAndSendsNothing) {
    FileEntity* book = cacheBook(12);
    data->saveUserRecentRead(book);
    data->saveReaderPosition(500000000123LL, 12);
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(data->getRecentBookList()->isEmpty());
    EXPECT_TRUE(data->getReadPositionMap()->isEmpty());
    EXPECT_EQ(data->getReaderPosition(12), 0);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(UserData, AReadingPositionIsKeptAndSentWithTheToken) {
    signIn();
    server.script("/api/book/v1/savePageIndex", ok("[]"));
    EXPECT_EQ(data->getReaderPosition(12), 0);
    data->saveReaderPosition(100000000000LL, 12);
    data->saveReaderPosition(200000300004LL, 12);
    EXPECT_EQ(data->getReaderPosition(12), 200000300004LL);
    EXPECT_EQ(data->getReaderPosition(13), 0);
    ASSERT_TRUE(waitForRequests(2));
    bool sawLast = false;
    for (const LoopbackServer::Request& request : server.requests()) {
        EXPECT_EQ(request.path, "/api/book/v1/savePageIndex");
        EXPECT_EQ(request.header("token"), "tk-77");
        const QJsonObject param = bodyOf(request).value("param").toObject();
        EXPECT_EQ(param.value("bookId").toString(), "12");
        sawLast |= param.value("pageIndex").toString() == "200000300004";
    }
    EXPECT_TRUE(sawLast);

    data->clear();
    EXPECT_EQ(data->getReaderPosition(12), 0);
}

TEST_F(UserData, SignedInMeansARealIdAndNoSignOut) {
    struct Case {
        const char* userId;
        bool signedOut;
        bool login;
    } cases[] = {{"-1", false, false}, {"-1", true, false}, {"77", false, true}, {"77", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.userId) + (c.signedOut ? " signed out" : ""));
        UserService::USER->userId = QString::fromLatin1(c.userId);
        settings->saveUserExitStatus(c.signedOut);
        EXPECT_EQ(data->isLogin(), c.login);
    }
    EXPECT_EQ(data->getUser(), UserService::USER);
}

TEST_F(UserData, InitUserDataLoadsTheUserAndCallsTheNamedSlot) {
    storeUser("77", "tk", "131", 1);
    // deleteLater stands for the hub's slot: named in the SLOT() form.
    QPointer<QObject> receiver = new QObject();
    data->initUserData(receiver, SLOT(deleteLater()));
    ASSERT_TRUE(waitFor([&] { return receiver.isNull(); }));
    EXPECT_EQ(UserService::USER->userId, QStringLiteral("77"));
}

}  // namespace
