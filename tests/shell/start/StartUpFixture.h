#pragma once

#include "app/foundation/config/AppConfigService.h"
#include "hub/AppService.h"
#include "shell/main/AppInitService.h"
#include "shell/main/AppServiceBuilder.h"
#include "tests/support/TempDir.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Every case starts the application on a HOME of its own, empty unless the
// case puts something there first.
class StartUpTest : public ::testing::Test {
protected:
    TempDir home;
    QByteArray previousHome = qgetenv("HOME");
    std::unique_ptr<AppServiceBuilder> builder;
    int finishes = 0;

    void SetUp() override { setenv("HOME", home.path().c_str(), 1); }
    void TearDown() override {
        builder.reset();
        setenv("HOME", previousHome.constData(), 1);
    }

    QString homePath() const { return QString::fromStdString(home.path()); }

    // Builds the services (once) and runs the start-up job on their pool to
    // its end, with the given font families.
    void startUp(FontFamilyLists families = {}) {
        if (!builder) builder = std::make_unique<AppServiceBuilder>();
        auto* job = new AppInitService(builder->appService(), [families] { return families; });
        QObject::connect(job, &AppInitService::initFinish, [this] { ++finishes; });
        QThreadPool* pool = builder->appService()->getQThreadPool();
        pool->start(job);
        pool->waitForDone();
    }
};
