#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;
class QThreadPool;
class User;

// Removes the local copy of a book. A book only on this device is deleted
// altogether (BookDeleteService on the given pool); one also in cloud storage
// keeps its tile and row as a book to download. Construct it on the UI
// thread, where its work and its slots run; start it with the pool's
// auto-deletion off. It deletes itself after emitting its outcome.
class BookDeleteLocalService : public QObject, public QRunnable {
    Q_OBJECT
public:
    BookDeleteLocalService(User* user, FileEntity* book, QThreadPool* pool);

    void run() override;

signals:
    void deleteLocalBookFinish(FileEntity* book);
    void deleteLocalBookFail(FileEntity* book, QString message);

public slots:
    void deleteBookFinish(FileEntity* book);
    void deleteBookFail(FileEntity* book, QString message);

private:
    // UI thread: the entity and the user belong to it.
    void removeLocalCopy();

    User* user;
    FileEntity* book;
    QThreadPool* pool;
};
