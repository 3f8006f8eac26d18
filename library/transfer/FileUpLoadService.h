#pragma once

#include "library/transfer/SevenFile.h"

#include <QObject>
#include <QString>

class FileEntity;
class QThreadPool;
class User;

// The controller of one upload, on the UI thread: existence check, then, when
// the store lacks the file (of the item's own content), the upload token the
// API server issues for it and the kit upload, then the confirmation; every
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
    void fileUpLoadToken(FileEntity* entity, QString uploadToken);
    void fileUpLoadProgress(qint64 done, qint64 total, FileEntity* entity);
    void fileUpLoadSuccess(SevenFile sevenFile, FileEntity* entity);
    void fileUpLoadFail(FileEntity* entity, QString message);
    void confirmFileSuccess(FileEntity* entity);

private:
    QString token;
    // The name the upload token was asked for.
    QString cloudFileName;
};
