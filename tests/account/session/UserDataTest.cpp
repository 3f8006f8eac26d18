/*
 * Tests the data kept for a reader: the recently read books, the reading positions and the sign-in
 * state. UserDataService runs its jobs on the fixture's pool, so a test makes a call and then
 * waits until the settings, a book's fields or the server's log show the result. Tests that expect
 * data to be kept or sent call signIn() first, because the service does neither for the guest.
 * Books have to be in the shelf cache, as stored ids are matched against it.
 */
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
        // The order matters: running jobs end first, then the service goes, which was given the
        // pool and the settings, and the base fixture is taken down last.
        pool.waitForDone();
        data.reset();
        SessionTest::TearDown();
    }
    // The stand-in's user signs in.
    void signIn() {
        UserService::USER->userId = QString::number(seeded.uid);
        UserService::USER->userToken = q(seeded.token);
        settings->init(UserService::USER->userId);
    }
    // A book of the signed-in user on the server and in the shelf cache.
    FileEntity* serverBook(const char* name, int categoryId = 1) {
        standin::BookSeed seed;
        seed.bookName = name;
        // The server picks the id and the cached book takes it over, so requests and replies about
        // this id mean the same book on both sides.
        return cacheBook(int(server->createBook(seeded.uid, seed)), categoryId);
    }
    static QString ids(std::initializer_list<const FileEntity*> books) {
        // Builds the stored form of the recent list, newest first: books 8 and 5 give "8;5".
        QStringList list;
        for (const FileEntity* book : books) list << QString::number(book->bookId);
        return list.join(';');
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
    FileEntity* first = serverBook("a");
    FileEntity* second = serverBook("b");
    // One at a time: replies to jobs running together may come in any order.
    const auto read = [&](FileEntity* book, const QString& stored) {
        data->saveUserRecentRead(book);
        return waitFor([&] { return settings->getRecentRead() == stored; });
    };
    // The stored list goes from "a" to "b;a" to "a;b", with a and b for the two ids: reading a
    // book again moves it and adds no second entry.
    ASSERT_TRUE(read(first, ids({first})));
    ASSERT_TRUE(read(second, ids({second, first})));
    ASSERT_TRUE(read(first, ids({first, second})));
    EXPECT_EQ(recentIds(), (QList<int>{first->bookId, second->bookId}));
    // The server's change time of the book, and the book first in its category.
    const QList<FileEntity*>* group = FileUIService::FileEBookCategoryGroupMap->value(1);
    ASSERT_TRUE(waitFor([&] { return first->times > second->times && group->first() == first; }));
    const std::vector<standin::LoggedRequest> log = server->requestLog();
    ASSERT_EQ(log.size(), 3u);
    for (const standin::LoggedRequest& request : log) {
        EXPECT_EQ(request.path, "/api/book/v1/saveLatestReadBook");
        EXPECT_EQ(header(request, "token"), seeded.token);
    }
    EXPECT_EQ(bodyOf(log.back()).value("param").toObject().value("data").toString(),
              QString::number(first->bookId));
}

TEST_F(UserData, TheRecentReadJobStoresTheListAsItWasWhenMade) {
    signIn();
    FileEntity* book = serverBook("a");
    // The delayed reply keeps the job under way while the list is cleared below.
    server->scriptFault("/api/book/v1/saveLatestReadBook", standin::Fault::delay(300, 1));
    data->saveUserRecentRead(book);
    data->getRecentBookList()->clear();  // the UI thread goes on changing the list
    ASSERT_TRUE(waitFor([&] { return book->times > 0; }));
    // The list in memory is empty by now, so the id can only come from what the job was given when
    // it was made.
    ASSERT_TRUE(waitFor([&] { return settings->getRecentRead() == ids({book}); }));
}

TEST_F(UserData, TheGuestKeepsNothingAndSendsNothing) {
    FileEntity* book = cacheBook(12);
    data->saveUserRecentRead(book);
    data->saveReaderPosition(500000000123LL, 12);
    // Proving that nothing happens needs all pending work finished first: the jobs on the pool,
    // then the events they posted to this thread.
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(data->getRecentBookList()->isEmpty());
    EXPECT_TRUE(data->getReadPositionMap()->isEmpty());
    EXPECT_EQ(data->getReaderPosition(12), 0);
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(UserData, AReadingPositionIsKeptAndSentWithTheToken) {
    signIn();
    const long long bookId = serverBook("a")->bookId;
    EXPECT_EQ(data->getReaderPosition(bookId), 0);
    data->saveReaderPosition(100000000000LL, bookId);
    // Waiting here keeps the two requests apart, so that lastRequest() below is the second one.
    ASSERT_TRUE(waitForRequests(1));
    // The position is far above 2147483647, so a 32-bit integer anywhere on its way would spoil
    // it. The request carries it as text.
    data->saveReaderPosition(200000300004LL, bookId);
    EXPECT_EQ(data->getReaderPosition(bookId), 200000300004LL);
    EXPECT_EQ(data->getReaderPosition(bookId + 1), 0);
    ASSERT_TRUE(waitForRequests(2));
    const standin::LoggedRequest request = lastRequest();
    EXPECT_EQ(request.path, "/api/book/v1/savePageIndex");
    EXPECT_EQ(header(request, "token"), seeded.token);
    const QJsonObject param = bodyOf(request).value("param").toObject();
    EXPECT_EQ(param.value("bookId").toString(), QString::number(bookId));
    EXPECT_EQ(param.value("pageIndex").toString(), "200000300004");

    data->clear();
    EXPECT_EQ(data->getReaderPosition(bookId), 0);
}

TEST_F(UserData, SignedInMeansARealIdAndNoSignOut) {
    struct Case {
        const char* userId;
        bool signedOut;
        // Of the four combinations only a real id without an exit status counts as signed in; the
        // guest's id is refused with either status.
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
    storeUser("77", "tk", kPhone, 1);
    // deleteLater stands for the hub's slot: named in the SLOT() form.
    QPointer<QObject> receiver = new QObject();
    // The slot is looked up by name at run time. Every QObject has deleteLater, and the QPointer
    // turns null once the slot has run and the object is gone.
    data->initUserData(receiver, SLOT(deleteLater()));
    ASSERT_TRUE(waitFor([&] { return receiver.isNull(); }));
    EXPECT_EQ(UserService::USER->userId, QStringLiteral("77"));
}

}  // namespace
