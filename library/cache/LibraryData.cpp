/*
 * Deletes the records still in the three lists, or moves them to another thread; whoever takes one
 * out must also drop its pointer, or the destructor deletes it.
 */
#include "library/cache/LibraryData.h"

#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "library/db/BookTask.h"

LibraryData::~LibraryData() {
    qDeleteAll(categories);
    qDeleteAll(books);
    qDeleteAll(tasks);
}

void LibraryData::moveToThread(QThread* thread) {
    for (Category* category : qAsConst(categories)) category->moveToThread(thread);
    for (FileEntity* book : qAsConst(books)) book->moveToThread(thread);
    for (BookTask* task : qAsConst(tasks)) task->moveToThread(thread);
}
