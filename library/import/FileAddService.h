#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QStringList>

class FileEntity;
class UserConfigService;

// Imports a signed-in user's files: each is hashed, copied into the book-file
// folder under "<md5>.<ext>" (a TXT book converted to UTF-8 on the way, an
// EPUB's metadata and cover read), then all of them are registered with the
// API server in one batch request, whose reply enters the `book` table and
// the shelf caches. The book-sync mark is the book sync's alone: an import
// never moves it, so another device's books added before it still arrive.
// The MD5s of a batch are noted in the user's settings until its reply is
// stored; a later import of a noted file first takes the server's row of it
// from the book list instead of registering it again (the earlier one was
// ended between the server's answer and the local write). A copy the job
// made is removed again when the server refuses the import. Start it on a
// pool (it deletes itself after the reply, or after its signal when it sends
// nothing). Also the duplicate check and the file operations the guest shelf
// shares.
class FileAddService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // How bringing one file into the library ended.
    enum class ImportResult { Imported, Refused, CopyFailed, Unreadable };

    // A job for checkExistFile only.
    FileAddService();
    // The entities are not owned; `settings` (the user's, for the noted MD5s)
    // may be null. With registerOnly the files are already in the library and
    // are only registered.
    FileAddService(QString userId, QString token, int categoryId, QList<FileEntity*>* entities,
                   UserConfigService* settings, bool registerOnly);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;
    // The book list the server sent for files an earlier import sent (empty
    // when it could not be had): their rows are taken, the rest is sent.
    void takeSentRows(const QByteArray& reply);

    // The duplicate check: hashes the files on the global pool, then, on this
    // object's thread, emits existChecked with the paths whose content the
    // user's library does not hold yet and one line per dropped file, and
    // deletes itself.
    void checkExistFile(QStringList paths);

    // The library-relative path of a library file name ("reader/bp/" "/" name).
    static QString makeNewBookPath(const QString& fileName);
    // Copies to a temporary name beside `to` and renames it to `to` only when
    // complete and holding what the name promises; an existing valid file at
    // `to` is kept. False when nothing valid is at `to` afterwards.
    static bool copy(const QString& from, const QString& to);
    // The same for a TXT book, converted to UTF-8 unless it is UTF-8 already.
    static bool copyTxtFile(const QString& to, const QString& from);
    // The encoding guess of a TXT file's first 2000 bytes; "" when unreadable.
    static QString checkFileCode(const QString& path);
    // Brings the file at the entity's bookPath into the library: sets its
    // md5FileName (the MD5 of the file as given), bookType, bookPath (library
    // relative) and, as the type has them, bookName, author, publisher and
    // coverPath. Any thread but the UI thread. A new mind map already in the
    // library stays where it is. `created`, when given, tells whether this
    // call put the library file there.
    static ImportResult importFile(FileEntity* entity, bool* created = nullptr);

signals:
    void addBookFinish(QList<FileEntity*>* entities, QObject* job, QString message);
    void addBookFail(QObject* job, QString message);
    void existChecked(QStringList paths, QString message);

private:
    void addBook();
    void sendBatch();
    // The server's records of the import into the table, the caches and addBookFinish.
    void store(const QJsonArray& records);
    void fail(const QString& message);
    // The settings that note sent MD5s, when they are the importing user's.
    UserConfigService* sentNotes() const;
    // Removes the library file unless a row names it.
    void dropLibraryFile(const QString& bookPath) const;

    bool registerOnly = false;
    QList<FileEntity*>* entities = nullptr;
    QString userId;
    int categoryId = 0;
    QString token;
    QString message;
    UserConfigService* settings = nullptr;
    // What the import read locally, by MD5, for replies that lack it.
    QMap<QString, QPair<QString, QString>> localAuthorPublisher;
    // The entities the batch registers.
    QList<FileEntity*> toSend;
    // The server's rows of files an earlier import sent.
    QJsonArray taken;
    // Library files this job made (library-relative).
    QStringList createdFiles;
};
