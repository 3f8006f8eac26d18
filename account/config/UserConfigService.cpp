/*
 * Keeps one user's settings twice, in memory and in the table behind ConfigBaseService, with one
 * mutex over both. init picks the user and fills the cached fields; the save methods write the
 * table first and the field second, and the plain getters answer from the fields. Writes go to the
 * group that init last selected, so init has to run before the first save. storedExitStatus stands
 * apart: it opens its own table access and uses neither the mutex nor the fields.
 */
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
      sentImportsKey(QStringLiteral("sentImports")),
      settings(new ConfigBaseService(AppConfigService::getDatabasePath())) {}

UserConfigService::~UserConfigService() {
    delete settings;
}

void UserConfigService::init(const QString& id) {
    QMutexLocker lock(&mutex);
    // The id and the values change under one lock, so another thread can't see the new user's id
    // beside the old user's times; saveBookLastTimesOf relies on this when it compares ids.
    userId = id;
    settings->init();  // the table may not exist yet on a fresh install
    settings->reset(id, QStringLiteral("userConfig"));
    // One statement for the six values: the start installs the user on the UI
    // thread before the window's first frame.
    const QHash<QString, QString> stored = settings->getStringValues();
    // A key without a stored value gives an empty string, which toLongLong turns into 0, so a new
    // user starts with this time at 0.
    bookLastTimes = stored.value(bookLastTimesKey).toLongLong();
    categoryLastTimes = stored.value(categoryLastTimesKey).toLongLong();
    recentRead = stored.value(recentReadKey);
    userExitStatus = ConfigBaseService::isTrue(stored.value(userExitStatusKey));
    readPositionLastTime = stored.value(readPositionLastTimeKey).toLongLong();
    // Skipping empty parts turns a missing value into an empty list, not a list holding one empty
    // MD5; "a;b" gives two entries.
    sentImports = stored.value(sentImportsKey).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void UserConfigService::saveUserExitStatus(bool exited) {
    QMutexLocker lock(&mutex);
    settings->setBooleanValueByName(userExitStatusKey, exited);
    userExitStatus = exited;
}

// cached is the address of the member that belongs to key; it is written here, under the lock.
// Callers must not hold the mutex, because it is not recursive.
void UserConfigService::saveTimes(const QString& key, long long times, long long* cached) {
    QMutexLocker lock(&mutex);
    settings->setStringValueByName(key, QString::number(times));
    *cached = times;
}

void UserConfigService::saveBookLastTimesByUserId(long long times) {
    saveTimes(bookLastTimesKey, times, &bookLastTimes);
}

// The id check and the write share one lock, so init can't switch users in between and let one
// user's time land in another's group. Calling saveTimes from here would deadlock on the mutex
// already held, so the write is done in place.
bool UserConfigService::saveBookLastTimesOf(const QString& owner, long long times) {
    QMutexLocker lock(&mutex);
    if (owner != userId) return false;
    settings->setStringValueByName(bookLastTimesKey, QString::number(times));
    bookLastTimes = times;
    return true;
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

void UserConfigService::addSentImports(const QStringList& md5s) {
    QMutexLocker lock(&mutex);
    // With a and b listed, adding b, c and an empty text leaves a, b, c: first arrival sets the
    // order and duplicates are dropped.
    for (const QString& md5 : md5s)
        if (!md5.isEmpty() && !sentImports.contains(md5)) sentImports.append(md5);
    storeSentImports();
}

void UserConfigService::removeSentImports(const QStringList& md5s) {
    QMutexLocker lock(&mutex);
    for (const QString& md5 : md5s) sentImports.removeAll(md5);
    storeSentImports();
}

// Writes the whole list as one value, so callers change sentImports first and call this last,
// still holding the lock.
void UserConfigService::storeSentImports() {
    if (sentImports.isEmpty())
        settings->deleteValueByName(sentImportsKey);
    else
        settings->setStringValueByName(sentImportsKey, sentImports.join(QLatin1Char(';')));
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

// Returns a copy, so the caller can walk it unlocked while another thread adds or removes entries.
QStringList UserConfigService::getSentImports() {
    QMutexLocker lock(&mutex);
    return sentImports;
}

// The parameter hides the member of the same name. The local table object keeps its own selected
// user, so settings stays on the user that init chose.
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
