#include "account/config/UserConfigService.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"

#include <QMutexLocker>

UserConfigService::UserConfigService()
    : userExitStatusKey(QStringLiteral("userExitStatus")),
      bookLastTimesKey(QStringLiteral("bookLastTimes")),
      categoryLastTimesKey(QStringLiteral("categoryLastTimes")),
      recentReadKey(QStringLiteral("recentRead")),
      readPositionLastTimeKey(QStringLiteral("readPositionLastTime")),
      settings(new ConfigBaseService(AppConfigService::getDatabasePath())) {}

UserConfigService::~UserConfigService() {
    delete settings;
}

void UserConfigService::init(const QString& id) {
    QMutexLocker lock(&mutex);
    userId = id;
    settings->init();  // the table may not exist yet on a fresh install
    settings->reset(id, QStringLiteral("userConfig"));
    bookLastTimes = readTimes(bookLastTimesKey);
    categoryLastTimes = readTimes(categoryLastTimesKey);
    recentRead = settings->getStringValueByName(recentReadKey);
    userExitStatus = settings->getBooleanValueByName(userExitStatusKey);
    readPositionLastTime = readTimes(readPositionLastTimeKey);
}

long long UserConfigService::readTimes(const QString& key) {
    return settings->getStringValueByName(key).toLongLong();
}

void UserConfigService::saveUserExitStatus(bool exited) {
    QMutexLocker lock(&mutex);
    settings->setBooleanValueByName(userExitStatusKey, exited);
    userExitStatus = exited;
}

void UserConfigService::saveTimes(const QString& key, long long times, long long* cached) {
    QMutexLocker lock(&mutex);
    settings->setStringValueByName(key, QString::number(times));
    *cached = times;
}

void UserConfigService::saveBookLastTimesByUserId(long long times) {
    saveTimes(bookLastTimesKey, times, &bookLastTimes);
}

void UserConfigService::saveCategoryLastTimesByUserId(long long times) {
    saveTimes(categoryLastTimesKey, times, &categoryLastTimes);
}

void UserConfigService::saveReadPositionLastTimes(long long times) {
    saveTimes(readPositionLastTimeKey, times, &readPositionLastTime);
}

void UserConfigService::saveRecentRead(const QString& bookIds) {
    QMutexLocker lock(&mutex);
    if (bookIds.isEmpty())
        settings->deleteValueByName(recentReadKey);
    else
        settings->setStringValueByName(recentReadKey, bookIds);
    recentRead = bookIds;
}

bool UserConfigService::getUserExitStatus() {
    QMutexLocker lock(&mutex);
    return userExitStatus;
}

long long UserConfigService::getBookLastTimesByUserId() {
    QMutexLocker lock(&mutex);
    return bookLastTimes;
}

long long UserConfigService::getCategoryLastTimesByUserId() {
    QMutexLocker lock(&mutex);
    return categoryLastTimes;
}

long long UserConfigService::getReadPositionLastTimes() {
    QMutexLocker lock(&mutex);
    return readPositionLastTime;
}

QString UserConfigService::getRecentRead() {
    QMutexLocker lock(&mutex);
    return recentRead;
}

bool UserConfigService::storedExitStatus(const QString& userId) {
    ConfigBaseService table(AppConfigService::getDatabasePath());
    table.init();
    table.reset(userId, QStringLiteral("userConfig"));
    return table.getBooleanValueByName(QStringLiteral("userExitStatus"));
}

QString UserConfigService::getUserId() {
    QMutexLocker lock(&mutex);
    return userId;
}
