#pragma once

// What the library benchmarks share: the stand-in server in this process
// (127.0.0.1) with one signed-in user and the application's tables in a
// folder, and the UI thread's longest stall as the worst lateness of a 10 ms
// timer.
#include "account/user/UserService.h"
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/record/User.h"
#include "library/db/BookDatabase.h"
#include "library/db/CategoryDatabase.h"
#include "standin/StandInServer.h"
#include "tests/app/foundation/http/HttpTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The server, its user signed in, the database file and library folder below
// folder (which the caller made HOME, where the settings live).
class BenchLibrary {
public:
    explicit BenchLibrary(const QString& folder) : server(options(folder))
    {
        server.start();
        seeded = server.createUser("13900000000", "secret");
        configureNetwork(QString::fromStdString(server.apiBase()), QString::fromLatin1(Signing), 60);
        AppPaths::setDatabaseFilePath(folder + QStringLiteral("/data"));
        AppPaths::setBasePath(folder + QLatin1Char('/'));
        BookDatabase().init();
        CategoryDatabase().init();
        signedIn.userId = QString::number(seeded.uid);
        signedIn.userToken = QString::fromStdString(seeded.token);
        UserService::setUser(&signedIn);
    }

    standin::StandInServer server;
    standin::SeededUser seeded;
    User signedIn;

private:
    static constexpr const char* Signing = "bench-signing";

    static standin::StandInServer::Options options(const QString& folder)
    {
        standin::StandInServer::Options options;
        options.dataDir = (folder + QStringLiteral("/server")).toStdString();
        options.signingString = Signing;
        options.passwordIterations = 1000;
        return options;
    }
};

// Ticks every 10 ms on the thread that starts it and keeps the worst delay
// of a tick.
class StallMeter {
public:
    StallMeter()
    {
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            worst = std::max(worst, sinceTick.nsecsElapsed() - 10'000'000);
            sinceTick.restart();
        });
    }
    void start()
    {
        worst = 0;
        sinceTick.start();
        tick.start(10);
    }
    // A stall that is still running counts too: the work that ends a run
    // (its last hand-over to the UI thread) is followed by no tick.
    void stop()
    {
        tick.stop();
        worst = std::max(worst, sinceTick.nsecsElapsed() - 10'000'000);
    }
    double worstMs() const { return static_cast<double>(worst) / 1e6; }

private:
    QTimer tick;
    QElapsedTimer sinceTick;
    qint64 worst = 0;
};
