#pragma once

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;
class QThread;
class UserFontFiles;

// Reads the user's font items on the window's work pool and hands the
// finished list over with success(), so the font panel never reads a list
// being filled. Owned by the window, which drains the pool before it goes.
class TypeFaceLoaderThread : public QObject, public QRunnable {
    Q_OBJECT
public:
    // The records move to target, the thread that will use them.
    TypeFaceLoaderThread(UserFontFiles* source, QString userId, QThread* target);
    ~TypeFaceLoaderThread() override;

    void run() override;
    // The loaded records, now the caller's; empty before success().
    QList<FileEntity*> takeFonts();

signals:
    void success();

private:
    UserFontFiles* source;
    QString userId;
    QThread* target;
    QList<FileEntity*> fonts;
};
