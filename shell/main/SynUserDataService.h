#pragma once

#include <QObject>

class AppService;
class MainWindowHandler;
class QRunnable;
class QThreadPool;

// Starts the jobs of the signed-in user's data sync on the application pool,
// each with the current user's token, and connects their signals to the
// receiver's slots given in SLOT() form. The caller chains them: user info
// beside categories, then books, recent reads and positions. A job is made
// with auto-deletion off: the request layer deletes it after its reply.
class SynUserDataService : public QObject {
    Q_OBJECT
public:
    SynUserDataService(AppService* app, MainWindowHandler* hub, QObject* receiver);

    // fail takes (int, QString): the code and the message.
    void synUserInfo(const char* finish, const char* fail);
    void synCategoryData(const char* finish, const char* fail);
    // fail takes (QString): the book sync reports no code.
    void synFileData(const char* finish, const char* fail);
    // finish takes (QList<FileEntity*>*), fail (QString).
    void synRecentBook(const char* finish, const char* fail);
    // finish takes (QMap<long long, long long>*), fail (int, QString).
    void synReadPosition(const char* finish, const char* fail);

private:
    // Connects the job's two signals and starts it.
    void start(QObject* job, const char* finishSignal, const char* finish, const char* failSignal,
               const char* fail);

    QObject* receiver;
    AppService* app;
    MainWindowHandler* hub;
    QThreadPool* pool;
};
