/*
 * Chooses by the book's two storage flags how its local copy goes. The pool thread only posts
 * removeLocalCopy back to the object's own thread, where the entity may be touched, and each path
 * ends in one of the two slots, which emit the outcome and schedule deletion.
 */
#include "library/job/BookDeleteLocalService.h"

#include "app/foundation/record/FileEntity.h"
#include "library/cache/FileUIService.h"
#include "library/job/BookDeleteService.h"
#include "library/request/FileEntityService.h"

#include <QThreadPool>

BookDeleteLocalService::BookDeleteLocalService(User* user, FileEntity* book, QThreadPool* pool)
    : user(user), book(book), pool(pool) {
    setAutoDelete(false);
}

void BookDeleteLocalService::run() {
    QMetaObject::invokeMethod(this, &BookDeleteLocalService::removeLocalCopy, Qt::QueuedConnection);
}

void BookDeleteLocalService::removeLocalCopy() {
    // Uploaded but not downloaded: there is no local copy to remove, so it finishes at once.
    if (book->isUpLoad == 1 && book->isDownLoad == 0) {
        deleteBookFinish(book);
        return;
    }
    if (book->isUpLoad == 0 && book->isDownLoad == 1) {
        // Only here: deleting the local copy deletes the book.
        auto* job = new BookDeleteService(user, book);
        // Connected before the start, since the job may answer from another thread at any time
        // afterwards.
        connect(job, &BookDeleteService::deleteBookFinish, this, &BookDeleteLocalService::deleteBookFinish);
        connect(job, &BookDeleteService::deleteBookFail, this, &BookDeleteLocalService::deleteBookFail);
        pool->start(job);
        return;
    }
    book->isDownLoad = 0;
    FileEntityService::updateBook(book);
    FileUIService::deleteFile(book);
    deleteBookFinish(book);
}

void BookDeleteLocalService::deleteBookFinish(FileEntity* entity) {
    emit deleteLocalBookFinish(entity);
    deleteLater();
}

void BookDeleteLocalService::deleteBookFail(FileEntity* entity, QString message) {
    emit deleteLocalBookFail(entity, message);
    deleteLater();
}
