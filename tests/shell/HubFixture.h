#pragma once

#include "account/user/UserService.h"
#include "hub/AppService.h"
#include "shell/main/AppServiceBuilder.h"
#include "shell/main/LumenaryMainUIService.h"
#include "tests/account/session/SessionTestSupport.h"
#include "tests/shell/RecordingPanels.h"
#include "tests/support/qt/BackgroundWork.h"
#include "tests/support/qt/RecordingPresenter.h"

#include <QMainWindow>

#include <cstdlib>
#include <QThreadPool>

// The hub on a plain main window with recording panels, the account tables,
// the guest as current user and a stand-in server in this process; the
// panels' calls land in one log, in order.
class HubTest : public SessionTest {
protected:
    TempDir home;
    QByteArray previousHome = qgetenv("HOME");
    RecordingPresenter presenter;
    QStringList log;
    RecordingTitleBar* title = nullptr;
    RecordingLeftPanel* left = nullptr;
    RecordingShelf* shelf = nullptr;
    std::unique_ptr<AppServiceBuilder> services;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<LumenaryMainUIService> hub;
    // Set by a fixture's constructor: the hub gets the application's shelf
    // (drawing real tiles, opening real windows) instead of the recording one.
    bool realShelf = false;

    void SetUp() override {
        // The services keep their settings in the HOME database: a fresh one per case.
        setenv("HOME", home.path().c_str(), 1);
        SessionTest::SetUp();
        services = std::make_unique<AppServiceBuilder>();
        // The application settings made the home database current: the case's own again.
        AppPaths::setDatabaseFilePath(database.path());
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QWidget(window.get()));
        MainPanels panels = RecordingPanels{&log, &title, &left, &shelf}.makers();
        if (realShelf) panels.shelf = MainPanels::real().shelf;
        hub = std::make_unique<LumenaryMainUIService>(services->appService(), window.get(), window->centralWidget(),
                                                      nullptr, panels);
        hub->init();
        log.clear();
    }

    void TearDown() override {
        settle();
        hub.reset();
        window.reset();
        services.reset();
        SessionTest::TearDown();
        setenv("HOME", previousHome.constData(), 1);
    }

    // Lets the jobs and requests still running end and their results arrive,
    // so that none reaches the next case (or a freed hub): a result may start
    // the next step of the sync chain, four at the most.
    void settle() {
        for (int round = 0; round < 6; ++round) {
            services->appService()->getQThreadPool()->waitForDone();
            BackgroundWork::waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The seeded user signs in as the newest row of the user table.
    void storeSignedInUser() {
        storeUser(QString::number(seeded.uid), seeded.token, kPhone, 1000);
    }

    // Runs initUserData and waits until its finish slot has rebuilt the window
    // (the left panel hears of it in that slot, whichever shelf there is).
    void reloadUserData() {
        const int before = log.size();
        hub->initUserData();
        ASSERT_TRUE(waitFor([&] { return log.mid(before).contains(QStringLiteral("left.toLoginUI"))
                                         || log.mid(before).contains(QStringLiteral("left.toUnLoginUI")); }));
    }

    std::vector<std::string> apiPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : server->requestLog())
            if (request.service == "api") paths.push_back(request.path);
        return paths;
    }
};
