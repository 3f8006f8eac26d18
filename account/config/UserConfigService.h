#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

class ConfigBaseService;

// Six values of one user (the settings user, chosen by init) in table
// `config`, group "userConfig": whether the user signed out, the sync times of
// books, categories and reading positions, the recent-read list, and the MD5s
// of the files an import sent to the server but has not stored yet. Reads
// answer from the values cached at init; writes go through to the table.
// One instance for the whole run (AppService owns it); the cache is guarded,
// so request threads and the UI thread may use it together.
class UserConfigService {
public:
    UserConfigService();
    ~UserConfigService();
    UserConfigService(const UserConfigService&) = delete;
    UserConfigService& operator=(const UserConfigService&) = delete;

    // Makes userId the settings user and reloads the six values.
    void init(const QString& userId);

    void saveUserExitStatus(bool exited);
    void saveBookLastTimesByUserId(long long times);
    // The book mark of that user, saved only while it is the settings user
    // (a request thread's sync may outlive a sign-out); false when not saved.
    bool saveBookLastTimesOf(const QString& userId, long long times);
    void saveCategoryLastTimesByUserId(long long times);
    void saveReadPositionLastTimes(long long times);
    // Book ids joined by ";", most recent first. An empty text removes the
    // stored list, so an emptied list stays empty after a restart.
    void saveRecentRead(const QString& bookIds);
    // The MD5s an import sends before its batch request, and forgets once the
    // reply is stored: what a killed import left open, the next one asks the
    // server for before sending again.
    void addSentImports(const QStringList& md5s);
    void removeSentImports(const QStringList& md5s);

    bool getUserExitStatus();
    long long getBookLastTimesByUserId();
    long long getCategoryLastTimesByUserId();
    long long getReadPositionLastTimes();
    QString getRecentRead();
    QStringList getSentImports();
    // The user whose values these are.
    QString getUserId();
    // Whether the given user signed out, read from the table; the cached
    // values and the settings user stay as they are. Any thread.
    static bool storedExitStatus(const QString& userId);

private:
    void saveTimes(const QString& key, long long times, long long* cached);
    // Under the mutex.
    void storeSentImports();

    QMutex mutex;
    bool userExitStatus = false;
    long long bookLastTimes = 0;
    long long categoryLastTimes = 0;
    QString recentRead;
    QStringList sentImports;
    long long readPositionLastTime = 0;
    QString userId;

    const QString userExitStatusKey;
    const QString bookLastTimesKey;
    const QString categoryLastTimesKey;
    const QString recentReadKey;
    const QString readPositionLastTimeKey;
    const QString sentImportsKey;
    ConfigBaseService* settings;
};
