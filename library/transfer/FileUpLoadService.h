#pragma once

#include "library/transfer/SevenFile.h"

#include <QObject>
#include <QString>

class FileEntity;
class QThreadPool;
class User;

// The controller of one upload, on the UI thread: existence check, then the
// kit upload when the store lacks the file, then the confirmation; every
// step runs on one pool of one thread, so a transfer holds back the steps of
// other uploads. Ends with exactly one of success or fail.
class FileUpLoadService : public QObject {
    Q_OBJECT
public:
    // The pool of every upload step; one thread.
    static QThreadPool* UpLoadThreadPool();

    explicit FileUpLoadService(User* user);

    // Starts with the existence check.
    void upLoadFile(FileEntity* entity);
    // Starts with the kit upload (a mind map, whose name the store cannot know).
    void forceUpLoadFile(FileEntity* entity);

signals:
    void success(FileEntity* entity);
    void progress(qint64 done, qint64 total, FileEntity* entity);
    void fail(FileEntity* entity, QString message);

public slots:
    void fileExist(SevenFile sevenFile, FileEntity* entity);
    void fileNotExist(QString cloudFileName, FileEntity* entity);
    void fileUpLoadProgress(qint64 done, qint64 total, FileEntity* entity);
    void fileUpLoadSuccess(SevenFile sevenFile, FileEntity* entity);
    void fileUpLoadFail(FileEntity* entity, QString message);
    void confirmFileSuccess(FileEntity* entity);

private:
    QString token;
};
