#pragma once

#include <QList>
#include <QSet>
#include <QString>

class FileEntity;
class JsonListElement;

// The book records of one sync reply and their merge: into the `book` table
// (any thread, one transaction) and into the shelf caches (UI thread). Both
// follow the same rules, so table and caches end alike.
class BookSyncMerge {
public:
    explicit BookSyncMerge(const QString& userId) : userId(userId) {}
    ~BookSyncMerge();
    BookSyncMerge(const BookSyncMerge&) = delete;
    BookSyncMerge& operator=(const BookSyncMerge&) = delete;

    // Reads the next element of the reply's "data", in reply order. Any thread
    // (the reply's), before the merge.
    void add(const JsonListElement& record);

    int size() const { return records.size(); }
    // The largest "updateDate" received; 0 when none.
    qint64 newest() const { return newestTime; }

    // Writes the merge over the user's stored rows in one transaction; false
    // (nothing written) when the table refuses it. The row of a deleted map
    // holding a save not yet in the cloud stays, for applyToCaches to settle:
    // a delete made elsewhere does not take that save with it.
    bool writeTable();
    // UI thread. New books go to the caches, which then own them; known ones
    // take the received fields; deleted ones leave every container and wait
    // for freeRetired, but a deleted map holding a save this device has not
    // uploaded stays, as a map kept on this device (added again as a new
    // map). Stops once about budgetMs have passed, so that a large reply goes
    // in over several turns of the event loop: false until every record is in.
    bool applyToCaches(int budgetMs);
    // UI thread. Frees the books that applyToCaches took out, each once the
    // last holder (a map window, a transfer) has let it go; call it after the
    // receivers of the finish signal have dropped them (tiles).
    void freeRetired();

    // What a known book takes of a received record of it.
    static void mergeInto(FileEntity* known, const FileEntity* received);

private:
    // UI thread: the deleted map stays on the shelf under a kept id.
    void keepAsNewMap(FileEntity* map);

    QList<FileEntity*> records;
    QList<FileEntity*> retired;
    QString userId;
    qint64 newestTime = 0;
    // The deleted books whose rows writeTable left for applyToCaches to settle.
    QSet<int> rowsLeft;
    // The records applyToCaches has merged so far.
    int applied = 0;
};
