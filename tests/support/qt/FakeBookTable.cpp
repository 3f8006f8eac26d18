/*
 * Serves `rows` as fresh entities on each load and writes changed paths back into them on update,
 * so a later load sees an earlier rewrite.
 */
#include "tests/support/qt/FakeBookTable.h"

#include "app/foundation/record/FileEntity.h"

QList<QObject*>* FakeBookTable::loadAll() {
    ++loads;
    auto* list = new QList<QObject*>;
    for (const Row& row : rows) {
        auto* entity = new FileEntity;
        entity->userId = row.userId;
        entity->bookId = row.bookId;
        entity->bookPath = row.bookPath;
        entity->coverPath = row.coverPath;
        list->append(entity);
    }
    return list;
}

bool FakeBookTable::updateBooks(const QList<FileEntity*>& entities) {
    ++transactions;
    for (FileEntity* entity : entities) {
        // Noted before the search, so a rewrite that matches no row still appears here and the
        // call still succeeds.
        updates.append({entity->bookId, entity->userId});
        for (Row& row : rows) {
            if (row.bookId != entity->bookId || row.userId != entity->userId) continue;
            row.bookPath = entity->bookPath;
            row.coverPath = entity->coverPath;
        }
    }
    return true;
}
