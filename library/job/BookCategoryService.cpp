/*
 * Sends a book's new category to the server from a pool thread and passes the reply on as a
 * signal. The former category travels with finish, while fail carries the message instead.
 */
#include "library/job/BookCategoryService.h"

#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "library/request/FileEntityService.h"

BookCategoryService::BookCategoryService(User* user, FileEntity* book, int formerCategoryId)
    : book(book), token(user->userToken), bookId(book->bookId), categoryId(book->categoryId),
      formerCategoryId(formerCategoryId) {
    setAutoDelete(false);
}

void BookCategoryService::run() {
    // Built from the copied values, so this thread never reads the shelf's entity.
    FileEntity request;
    request.bookId = bookId;
    request.categoryId = categoryId;
    FileEntityService().changeBookCategoryToServer(token, &request, this);
}

void BookCategoryService::onSuccess(QByteArray) {
    emit finish(book, formerCategoryId);
}

void BookCategoryService::onFail(int, QString message) {
    emit fail(book, message);
}
