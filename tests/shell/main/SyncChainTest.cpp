#include "account/config/UserConfigService.h"
#include "app/foundation/record/FileEntity.h"
#include "shell/main/AppCommonUIService.h"
#include "tests/shell/HubFixture.h"
#include "tests/support/qt/BackgroundWork.h"

#include <algorithm>

namespace {

const std::string kUserInfo = "/api/user/v1/info";
const std::string kCategorySync = "/api/category/v1/sync";
const std::string kBookSync = "/api/book/v1/sync";
const std::string kRecent = "/api/book/v1/getReadBookRecords";
const std::string kPositions = "/api/book/v1/getPageIndex";
const std::string kUpgrade = "/api/appupgrade/v1/check";

long indexOf(const std::vector<std::string>& paths, const std::string& path) {
    const auto it = std::find(paths.begin(), paths.end(), path);
    return it == paths.end() ? -1 : static_cast<long>(it - paths.begin());
}

}  // namespace

class SyncChainTest : public HubTest {
protected:
    // Waits until the sync chain has ended, finished or failed.
    void waitForChainEnd() {
        ASSERT_TRUE(waitFor([&] { return !hub->syncRunning(); }));
    }

    // Without the upgrade check, which goes out with the first user load.
    std::vector<std::string> dataPaths() const {
        std::vector<std::string> paths = apiPaths();
        paths.erase(std::remove(paths.begin(), paths.end(), kUpgrade), paths.end());
        return paths;
    }

    QStringList guestPresentation() const {
        return {"left.clear", "shelf.clear", "title.toUnLogin", "left.toUnLoginUI", "shelf.toUnLoginUI",
                "shelf.clearBookShelf(true)", "shelf.showGuestFiles"};
    }
};

TEST_F(SyncChainTest, SignedOutUserStartsAsGuestWithoutARequest) {
    storeSignedInUser();
    UserConfigService stored;
    stored.init(QString::number(seeded.uid));
    stored.saveUserExitStatus(true);

    reloadUserData();
    EXPECT_EQ(log, guestPresentation());
    EXPECT_FALSE(hub->introductionPanel()->isHidden());
    EXPECT_FALSE(hub->syncRunning());
    BackgroundWork::waitForDone();
    EXPECT_TRUE(dataPaths().empty());
}

// User info and categories go out together; books, recent reads and
// positions follow one after another; the guest's books move after the book
// sync has merged.
TEST_F(SyncChainTest, SignedInUserSyncsInChainOrder) {
    const std::int64_t category = server->createCategory(seeded.uid, "小说");
    standin::BookSeed seed;
    seed.categoryId = category;
    seed.bookName = "远方";
    server->createBook(seeded.uid, seed);
    storeSignedInUser();

    reloadUserData();
    waitForChainEnd();
    EXPECT_TRUE(hub->isLogin());
    EXPECT_TRUE(hub->introductionPanel()->isHidden());
    EXPECT_EQ(hub->commonUI()->loadingCount(), 0);

    // User info runs beside the chain; each step of the chain follows the one before.
    const std::vector<std::string> paths = dataPaths();
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_GE(indexOf(paths, kUserInfo), 0);
    EXPECT_LT(indexOf(paths, kCategorySync), indexOf(paths, kBookSync));
    EXPECT_LT(indexOf(paths, kBookSync), indexOf(paths, kRecent));
    EXPECT_LT(indexOf(paths, kRecent), indexOf(paths, kPositions));

    const QStringList expectedOrder = {"left.toLoginUI", "shelf.toLoginUI", "shelf.showDefaultCategoryBooks",
                                       "shelf.clearFileSeachLineEditFocus", "left.clearCategoryUI",
                                       "left.initCategoryUI", "shelf.showUserFileShelf",
                                       "shelf.guestBooksToLoginUser"};
    int at = -1;
    for (const QString& call : expectedOrder) {
        const int next = log.indexOf(call, at + 1);
        EXPECT_GT(next, at) << call.toStdString();
        at = next;
    }
    EXPECT_TRUE(log.contains("left.updateUserStoreInfo"));
    EXPECT_TRUE(log.contains("left.updateUserMember"));
}

// A sync the user asks for shows the loading indicator until the chain ends;
// the chain stops no indicator it did not start (an import's, say).
TEST_F(SyncChainTest, TheChainStopsOnlyTheIndicatorItStarted) {
    storeSignedInUser();
    hub->startLoading();
    reloadUserData();
    waitForChainEnd();
    EXPECT_EQ(hub->commonUI()->loadingCount(), 1);

    hub->syncData();
    hub->syncData();
    EXPECT_EQ(hub->commonUI()->loadingCount(), 2);
    waitForChainEnd();
    EXPECT_EQ(hub->commonUI()->loadingCount(), 1);

    server->scriptFault(kBookSync, standin::Fault::status(500, "服务器忙", 1));
    hub->syncData();
    waitForChainEnd();
    EXPECT_EQ(hub->commonUI()->loadingCount(), 1);
    hub->stopLoading();
}

TEST_F(SyncChainTest, ASyncAskedForWhileOneRunsIsIgnored) {
    storeSignedInUser();
    reloadUserData();
    hub->syncData();
    waitForChainEnd();
    const std::vector<std::string> paths = dataPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), kCategorySync), 1);

    // Once it has ended, the next one runs.
    hub->syncData();
    waitForChainEnd();
    const std::vector<std::string> again = dataPaths();
    EXPECT_EQ(std::count(again.begin(), again.end(), kCategorySync), 2);
}

// An empty server list keeps the local recent list and its setting; a
// non-empty one replaces and stores it. Server positions overwrite, local-only
// ones stay.
TEST_F(SyncChainTest, RecentReadsAndPositionsMerge) {
    storeSignedInUser();
    reloadUserData();
    waitForChainEnd();
    UserConfigService* settings = services->appService()->getUserConfigService();

    FileEntity a, b;
    a.bookId = 11;
    b.bookId = 12;
    QList<FileEntity*>* recent = hub->getRecentBookList();
    *recent = {&a};
    settings->saveRecentRead(QStringLiteral("11"));
    hub->synRecentFileFinish(new QList<FileEntity*>());
    EXPECT_EQ(*recent, (QList<FileEntity*>{&a}));
    EXPECT_EQ(settings->getRecentRead(), QStringLiteral("11"));
    waitForChainEnd();

    hub->synRecentFileFinish(new QList<FileEntity*>{&b, &a});
    EXPECT_EQ(*recent, (QList<FileEntity*>{&b, &a}));
    EXPECT_EQ(settings->getRecentRead(), QStringLiteral("12;11"));
    waitForChainEnd();

    hub->saveReaderPosition(5, 2);
    hub->saveReaderPosition(30, 3);
    hub->synReadPositionFinish(new QMap<long long, long long>{{1, 100}, {2, 200}});
    EXPECT_EQ(hub->getReaderPosition(1), 100);
    EXPECT_EQ(hub->getReaderPosition(2), 200);
    EXPECT_EQ(hub->getReaderPosition(3), 30);
    *recent = {};
    BackgroundWork::waitForDone();
    services->appService()->getQThreadPool()->waitForDone();
}

TEST_F(SyncChainTest, SignedOutByTheCategorySync) {
    server->scriptFault(kCategorySync, standin::Fault::status(905, "登录已过期"));
    storeSignedInUser();
    reloadUserData();
    waitForChainEnd();
    // The reload for the guest follows the failure.
    ASSERT_TRUE(waitFor([&] { return log.contains("shelf.showGuestFiles"); }));
    EXPECT_TRUE(services->appService()->getUserConfigService()->getUserExitStatus());
    EXPECT_FALSE(hub->isLogin());
    EXPECT_FALSE(hub->introductionPanel()->isHidden());
    ASSERT_FALSE(presenter.shown.isEmpty());
    EXPECT_TRUE(presenter.shown.last().text.contains(QStringLiteral("登录已过期")));
    EXPECT_EQ(indexOf(dataPaths(), kBookSync), -1);
}

TEST_F(SyncChainTest, SignedOutByTheUserInfo) {
    server->scriptFault(kUserInfo, standin::Fault::status(905, "登录已过期"));
    storeSignedInUser();
    reloadUserData();
    ASSERT_TRUE(waitFor([&] { return log.contains("shelf.showGuestFiles"); }));
    EXPECT_TRUE(services->appService()->getUserConfigService()->getUserExitStatus());
    waitForChainEnd();
    BackgroundWork::waitForDone();
}

// A token the server no longer knows fails user info and categories alike:
// one sign-out, one message.
TEST_F(SyncChainTest, TwoSignOutsAtOnceAreOne) {
    server->scriptFault(kUserInfo, standin::Fault::status(905, "登录已过期"));
    server->scriptFault(kCategorySync, standin::Fault::status(905, "登录已过期"));
    storeSignedInUser();
    reloadUserData();
    ASSERT_TRUE(waitFor([&] { return log.contains("shelf.showGuestFiles"); }));
    waitForChainEnd();
    settle();
    EXPECT_EQ(log.count("shelf.showGuestFiles"), 1);
    EXPECT_EQ(presenter.shown.size(), 1);
}

TEST_F(SyncChainTest, BookSyncFailureStopsTheChain) {
    server->scriptFault(kBookSync, standin::Fault::status(500, "服务器忙"));
    storeSignedInUser();
    reloadUserData();
    ASSERT_TRUE(waitFor([&] { return !presenter.shown.isEmpty(); }));
    waitForChainEnd();
    EXPECT_TRUE(presenter.shown.last().text.contains(QStringLiteral("服务器忙")));
    EXPECT_FALSE(log.contains("shelf.guestBooksToLoginUser"));
    BackgroundWork::waitForDone();
    EXPECT_EQ(indexOf(dataPaths(), kRecent), -1);
    EXPECT_TRUE(hub->isLogin());
}

// The hub with the application's shelf, which draws real tiles from the lists.
class SyncChainShelfTest : public SyncChainTest {
protected:
    SyncChainShelfTest() { realShelf = true; }
};

// The book read last was deleted on another device. The book sync takes it off
// the shelf and out of the recent list before it frees it, and the server's
// recent list leaves it out: the recent shelf, shown from the start, is drawn
// again from an empty list.
TEST_F(SyncChainShelfTest, ABookDeletedElsewhereLeavesTheRecentList) {
    const QString uid = QString::number(seeded.uid);
    storeBook(uid, 21, 1, 100);
    UserConfigService* stored = services->appService()->getUserConfigService();
    stored->init(uid);
    stored->saveRecentRead(QStringLiteral("21"));
    server->scriptFault(kBookSync, standin::Fault::body(
        R"({"statusCode":900,"msg":"成功","data":[{"bookId":21,"categoryId":1,"isDel":true,"updateDate":200}]})"));
    storeSignedInUser();

    reloadUserData();
    EXPECT_TRUE(log.contains(QStringLiteral("left.setRecentReadSelected(true)")));
    waitForChainEnd();
    settle();
    EXPECT_EQ(FileUIService::FileEBookMap->value(21), nullptr);
    // Under ASan, reading an entry the sync freed stops the test here.
    for (const FileEntity* book : *hub->getRecentBookList()) EXPECT_NE(book->bookId, 21);
    EXPECT_TRUE(hub->getRecentBookList()->isEmpty());
    hub->showUserRecentBookShelf();
    EXPECT_TRUE(hub->getRecentBookList()->isEmpty());
}
