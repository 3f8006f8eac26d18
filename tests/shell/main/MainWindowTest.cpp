#include "account/user/UserService.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/http/BusinessService.h"
#include "hub/AppService.h"
#include "shell/main/LumenaryMainUIService.h"
#include "shell/main/MainWindow.h"
#include "shell/start/FirstShow.h"
#include "standin/StandInServer.h"
#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/shell/RecordingPanels.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/BackgroundWork.h"
#include "tests/support/qt/RecordingPresenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QResizeEvent>
#include <QSplitter>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// The main window on a HOME of its own, with recording panels; the start-up
// job runs on its pool as in the application.
class MainWindowTest : public ::testing::Test {
protected:
    TempDir home;
    QByteArray previousHome = qgetenv("HOME");
    RecordingPresenter presenter;
    QStringList log;
    RecordingShelf* shelf = nullptr;
    std::unique_ptr<MainWindow> window;

    void SetUp() override {
        setenv("HOME", home.path().c_str(), 1);
        UserService::resetUser();
        window = std::make_unique<MainWindow>(nullptr, RecordingPanels{&log, nullptr, nullptr, &shelf}.makers());
    }

    void TearDown() override {
        ASSERT_TRUE(waitFor([&] { return window->initialised(); }));
        waitFor([&] { return log.contains("shelf.showGuestFiles"); });
        window.reset();
        BackgroundWork::waitForDone();
        QCoreApplication::processEvents();
        UserService::resetUser();
        setenv("HOME", previousHome.constData(), 1);
    }

    LumenaryMainUIService* hub() const { return static_cast<LumenaryMainUIService*>(window->hub()); }

    static std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(list);
        return data;
    }

    void drop(const QMimeData* data) {
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window's handler: the application passes a drop on
        // only while a drag of its own runs.
        static_cast<QObject*>(window.get())->event(&event);
    }
};

TEST_F(MainWindowTest, RefusesToCloseWhileAWindowIsOpen) {
    QDialog reader;
    window->hub()->saveCurrentOpenedReader(3, &reader);
    QCloseEvent refused;
    QApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown[0].title, QStringLiteral("温馨提示"));
    EXPECT_EQ(presenter.shown[0].text, QStringLiteral("有思维导图、电子书阅读窗口 正在打开中,  请先关闭 ？"));

    shelf->opened.clear();
    QCloseEvent accepted;
    QApplication::sendEvent(window.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(presenter.shown.size(), 1);
}

TEST_F(MainWindowTest, DroppedLocalFilesGoToTheShelfInOrder) {
    auto files = urls({QUrl::fromLocalFile("/books/b.epub"), QUrl::fromLocalFile("/books/a.txt")});
    drop(files.get());
    EXPECT_EQ(shelf->added, (QStringList{"/books/b.epub", "/books/a.txt"}));

    // One link without a local file discards the whole drop.
    shelf->added.clear();
    log.clear();
    auto mixed = urls({QUrl::fromLocalFile("/books/c.epub"), QUrl("https://example.org/d.epub")});
    drop(mixed.get());
    EXPECT_TRUE(shelf->added.isEmpty());
    EXPECT_FALSE(log.join(",").contains("addFilesCommon"));
}

TEST_F(MainWindowTest, OnlyAUrlListIsAcceptedForDragging) {
    auto files = urls({QUrl::fromLocalFile("/books/b.epub")});
    QDragEnterEvent withUrls(QPoint(5, 5), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    withUrls.setAccepted(false);
    QApplication::sendEvent(window.get(), &withUrls);
    EXPECT_TRUE(withUrls.isAccepted());

    QMimeData text;
    text.setText(QStringLiteral("plain text"));
    text.setImageData(QImage(4, 4, QImage::Format_RGB32));
    QDragEnterEvent withoutUrls(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    withoutUrls.setAccepted(false);
    QApplication::sendEvent(window.get(), &withoutUrls);
    EXPECT_FALSE(withoutUrls.isAccepted());
}

// Resizes reach the hub only once the start-up job has finished.
TEST_F(MainWindowTest, ResizesAreForwardedAfterStartUp) {
    ASSERT_FALSE(window->initialised());
    const int initialWidth = hub()->splitterWidget()->width();
    window->resize(initialWidth + 200, 700);
    QResizeEvent early(window->size(), QSize());
    QApplication::sendEvent(window.get(), &early);
    EXPECT_EQ(hub()->splitterWidget()->width(), initialWidth);

    ASSERT_TRUE(waitFor([&] { return window->initialised(); }));
    QResizeEvent late(window->size(), QSize());
    QApplication::sendEvent(window.get(), &late);
    EXPECT_EQ(hub()->splitterWidget()->width(), initialWidth + 200);
}

// After start-up the guest's window is built: introduction panel shown, guest shelf.
TEST_F(MainWindowTest, StartUpEndsInTheGuestShelf) {
    ASSERT_TRUE(waitFor([&] { return log.contains("shelf.showGuestFiles"); }));
    EXPECT_TRUE(window->initialised());
    EXPECT_FALSE(hub()->introductionPanel()->isHidden());
    EXPECT_TRUE(window->acceptDrops());
}

// The window is first shown holding the guest's introduction panel and shelf,
// not empty with them filled in on the screen.
TEST_F(MainWindowTest, TheWindowIsFirstShownOnceTheStartUpHasSetTheUsersShelf) {
    QStringList seen;
    // No giving up within the test's wait: only the hub's news shows it.
    constexpr int never = 10 * 60 * 1000;
    FirstShow::showWhenUserShown(
        window.get(), window->hub(),
        [&] {
            seen << QStringLiteral("shown with the introduction %1 and %2 shelf calls")
                        .arg(hub()->introductionPanel()->isHidden() ? "hidden" : "shown")
                        .arg(log.count("shelf.showGuestFiles"));
        },
        never);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    EXPECT_EQ(seen, QStringList{"shown with the introduction shown and 1 shelf calls"});
}

// The start-up job's tables and settings run beside the panels' build: by the
// time the shelf is made, the job may be over (its last steps start the log
// file), and its finish still reaches the hub only after the build.
TEST(MainWindowStartTest, TheStartUpJobRunsBesideThePanelsBuild) {
    TempDir home;
    const QByteArray previousHome = qgetenv("HOME");
    setenv("HOME", home.path().c_str(), 1);
    UserService::resetUser();
    RecordingPresenter presenter;
    QStringList log;
    MainPanels panels = RecordingPanels{&log, nullptr, nullptr, nullptr}.makers();
    bool jobBeforeShelf = false;
    panels.shelf = [&, makeShelf = panels.shelf](AppService* app, MainWindowHandler* hub) {
        // Waits for the job only if it has been started.
        app->getQThreadPool()->waitForDone(60000);
        jobBeforeShelf = QFileInfo::exists(AppConfigService::getLogFilePath());
        return makeShelf(app, hub);
    };
    auto window = std::make_unique<MainWindow>(nullptr, std::move(panels));
    EXPECT_TRUE(jobBeforeShelf);
    EXPECT_FALSE(window->initialised());
    ASSERT_TRUE(waitFor([&] { return log.contains("shelf.showGuestFiles"); }));
    EXPECT_TRUE(window->initialised());
    window.reset();
    BackgroundWork::waitForDone();
    QCoreApplication::processEvents();
    UserService::resetUser();
    setenv("HOME", previousHome.constData(), 1);
}

// The upgrade check reads the settings on the UI thread, which would wait for
// the start-up job's commits beside the build: it is sent after the build,
// with the first load of the user, and only then.
TEST(MainWindowStartTest, TheUpgradeCheckIsSentAfterTheBuildWithTheFirstUserLoad) {
    TempDir home;
    TempDir serverFolder;
    const QByteArray previousHome = qgetenv("HOME");
    setenv("HOME", home.path().c_str(), 1);
    UserService::resetUser();
    standin::StandInServer::Options options;
    options.dataDir = serverFolder.path() + "/data";
    standin::StandInServer server(options);
    server.start();
    configureNetwork(QString::fromStdString(server.apiBase()), {}, 30);
    auto checks = [&server] {
        int count = 0;
        for (const auto& request : server.requestLog())
            if (request.path.find("appupgrade") != std::string::npos) ++count;
        return count;
    };
    RecordingPresenter presenter;
    QStringList log;
    MainPanels panels = RecordingPanels{&log, nullptr, nullptr, nullptr}.makers();
    int checksDuringTheBuild = -1;
    panels.shelf = [&, makeShelf = panels.shelf](AppService* app, MainWindowHandler* hub) {
        // A check already sent has its answer by then.
        BusinessService::waitForRequests(60000);
        checksDuringTheBuild = checks();
        return makeShelf(app, hub);
    };
    auto window = std::make_unique<MainWindow>(nullptr, std::move(panels));
    EXPECT_EQ(checksDuringTheBuild, 0);
    ASSERT_TRUE(waitFor([&] { return log.contains("shelf.showGuestFiles"); }));
    ASSERT_TRUE(waitFor([&] { return checks() == 1; }));
    // A later showing of a user sends none.
    window->hub()->initUserData();
    ASSERT_TRUE(waitFor([&] { return log.count("shelf.showGuestFiles") == 2; }));
    QCoreApplication::processEvents();
    BusinessService::waitForRequests(60000);
    EXPECT_EQ(checks(), 1);
    window.reset();
    BackgroundWork::waitForDone();
    QCoreApplication::processEvents();
    configureNetwork({}, {}, 0);
    UserService::resetUser();
    setenv("HOME", previousHome.constData(), 1);
}
