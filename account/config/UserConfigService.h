#pragma once

#include <QMutex>
#include <QString>

class ConfigBaseService;

// Five values of one user (the settings user, chosen by init) in table
// `config`, group "userConfig": whether the user signed out, the sync times of
// books, categories and reading positions, and the recent-read list. Reads
// answer from the values cached at init; writes go through to the table.
// One instance for the whole run (AppService owns it); the cache is guarded,
// so request threads and the UI thread may use it together.
class UserConfigService {
public:
    UserConfigService();
    ~UserConfigService();
    UserConfigService(const UserConfigService&) = delete;
    UserConfigService& operator=(const UserConfigService&) = delete;

    // Makes userId the settings user and reloads the five values.
    void init(const QString& userId);

    void saveUserExitStatus(bool exited);
    void saveBookLastTimesByUserId(long long times);
    void saveCategoryLastTimesByUserId(long long times);
    void saveReadPositionLastTimes(long long times);
    // Book ids joined by ";", most recent first. An empty text removes the
    // stored list, so an emptied list stays empty after a restart.
    void saveRecentRead(const QString& bookIds);

    bool getUserExitStatus();
    long long getBookLastTimesByUserId();
    long long getCategoryLastTimesByUserId();
    long long getReadPositionLastTimes();
    QString getRecentRead();
    // The user whose values these are.
    QString getUserId();
    // Whether the given user signed out, read from the table; the cached
    // values and the settings user stay as they are. Any thread.
    static bool storedExitStatus(const QString& userId);

private:
    void saveTimes(const QString& key, long long times, long long* cached);
    // 0 for a missing, empty or non-numeric text.
    long long readTimes(const QString& key);

    QMutex mutex;
    bool userExitStatus = false;
    long long bookLastTimes = 0;
    long long categoryLastTimes = 0;
    QString recentRead;
    long long readPositionLastTime = 0;
    QString userId;

    const QString userExitStatusKey;
    const QString bookLastTimesKey;
    const QString categoryLastTimesKey;
    const QString recentReadKey;
    const QString readPositionLastTimeKey;
    ConfigBaseService* settings;
};
