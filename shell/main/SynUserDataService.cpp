/*
 * Runs each step of the user data sync as a job on the application's thread pool and reports to
 * slots the caller names on the receiver. Every method builds its job from the current token or
 * settings and hands it to start(). The order of the steps is left to the caller.
 */
#include "shell/main/SynUserDataService.h"

#include "account/config/UserConfigService.h"
#include "account/job/UserInfoService.h"
#include "app/foundation/record/User.h"
#include "hub/AppService.h"
#include "hub/MainWindowHandler.h"
#include "library/job/BookReadPositionLoadService.h"
#include "library/job/BookRecentReadService.h"
#include "library/job/BookSyncService.h"
#include "library/job/CategorySyncService.h"

#include <QRunnable>
#include <QThreadPool>

SynUserDataService::SynUserDataService(AppService* app, MainWindowHandler* hub, QObject* receiver)
    : QObject(nullptr), receiver(receiver), app(app), hub(hub), pool(app->getQThreadPool()) {}

void SynUserDataService::start(QObject* job, const char* finishSignal, const char* finish,
                               const char* failSignal, const char* fail) {
    // Connected before the job is queued, since a signal emitted earlier would reach nobody.
    connect(job, finishSignal, receiver, finish);
    connect(job, failSignal, receiver, fail);
    // The job must derive from both QObject and QRunnable: the cast crosses between the two bases,
    // and its result is used unchecked.
    auto* runnable = dynamic_cast<QRunnable*>(job);
    // Otherwise the pool would delete the job as soon as run() returns.
    runnable->setAutoDelete(false);
    pool->start(runnable);
}

void SynUserDataService::synUserInfo(const char* finish, const char* fail) {
    start(new UserInfoService(hub->getUser()->userToken), SIGNAL(userInfoFinish()), finish,
          SIGNAL(fail(int, QString)), fail);
}

void SynUserDataService::synCategoryData(const char* finish, const char* fail) {
    start(new CategorySyncService(app->getUserConfigService()), SIGNAL(syncCategoryFinish()), finish,
          SIGNAL(syncCategoryFail(int, QString)), fail);
}

// The failure carries only a text, so the fail slot must take at most a QString; one expecting
// (int, QString) would not connect.
void SynUserDataService::synFileData(const char* finish, const char* fail) {
    start(new BookSyncService(app->getUserConfigService()), SIGNAL(syncBookFinish()), finish,
          SIGNAL(syncBookFail(QString)), fail);
}

void SynUserDataService::synRecentBook(const char* finish, const char* fail) {
    start(new BookRecentReadService(hub->getUser()->userToken, app->getUserConfigService()),
          SIGNAL(success(QList<FileEntity*>*)), finish, SIGNAL(fail(QString)), fail);
}

// The stored last times are read here, when the job is made, not when it runs.
void SynUserDataService::synReadPosition(const char* finish, const char* fail) {
    UserConfigService* settings = app->getUserConfigService();
    start(new BookReadPositionLoadService(settings->getReadPositionLastTimes(), hub->getUser()->userToken, settings),
          SIGNAL(success(QMap<long long, long long>*)), finish, SIGNAL(fail(int, QString)), fail);
}
