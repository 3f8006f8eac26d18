#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

class FileEntity;

// The book records of one sync reply and their merge: into the `book` table
// (any thread, one transaction) and into the shelf caches (UI thread). Both
// follow the same rules, so table and caches end alike.
class BookSyncMerge {
public:
    // Reads every element of the reply's "data", in order, for the user.
    BookSyncMerge(const QJsonArray& data, const QString& userId);
    ~BookSyncMerge();
    BookSyncMerge(const BookSyncMerge&) = delete;
    BookSyncMerge& operator=(const BookSyncMerge&) = delete;

    int size() const { return records.size(); }
    // The largest "updateDate" received; 0 when none.
    qint64 newest() const { return newestTime; }

    // Writes the merge over the user's stored rows in one transaction; false
    // (nothing written) when the table refuses it.
    bool writeTable() const;
    // UI thread. New books go to the caches, which then own them; known ones
    // take the received fields; deleted ones leave every container and wait
    // for freeRetired.
    void applyToCaches();
    // UI thread. Frees the books that applyToCaches took out, each once the
    // last holder (a map window, a transfer) has let it go; call it after the
    // receivers of the finish signal have dropped them (tiles).
    void freeRetired();

    // What a known book takes of a received record of it.
    static void mergeInto(FileEntity* known, const FileEntity* received);

private:
    QList<FileEntity*> records;
    QList<FileEntity*> retired;
    QString userId;
    qint64 newestTime = 0;
};
