/*
 * Deletes one category in three steps: on the server, in the local table, then in the caches. Each
 * step starts only after the one before it has succeeded, and a refusal by the server or the table
 * ends the job with the failure signal. The cached object is only unlinked here, because the
 * success signal still passes it on.
 */
#include "library/job/CategoryDeleteService.h"

#include "account/user/UserService.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/User.h"
#include "library/cache/CategoryUIService.h"
#include "library/job/CategoryCacheEdit.h"
#include "library/job/JobMessages.h"
#include "library/request/CategoryService.h"

CategoryDeleteService::CategoryDeleteService(int categoryId)
    : category(CategoryUIService::CategoryMap->value(categoryId)), token(UserService::USER->userToken),
      categoryId(categoryId) {
    if (category != nullptr) userId = category->userId;
    setAutoDelete(false);
}

void CategoryDeleteService::run() {
    if (category == nullptr) {
        deleteLater();  // no request owns it
        return;
    }
    // A copy carries the token: the cached category belongs to the UI thread.
    Category request;
    // The token goes into the request header and the id into its body; the user id is not sent.
    request.userToken = token;
    request.userId = userId;
    request.categoryId = categoryId;
    // A local object is enough: the builder copies token and id out of it before returning and
    // does not keep the pointer.
    CategoryService().deleteCategoryToServer(&request, this);
}

void CategoryDeleteService::onSuccess(QByteArray) {
    Category row;
    row.userId = userId;
    row.categoryId = categoryId;
    // The row goes before the cache entry, so a table failure leaves the category visible in the
    // caches.
    if (!CategoryService::deleteCategory(&row)) {
        emit categoryDeleteFail(JobMessages::localStoreFailed());
        return;
    }
    Category* removed = category;
    // Captures the category pointer and not the job, so the step on the UI thread does not need
    // the job's members.
    UiHandOver::run([removed] { CategoryCacheEdit::takeOut(removed); });
    emit categoryDeleteSuccess(category);
}

void CategoryDeleteService::onFail(int, QString message) {
    emit categoryDeleteFail(message);
}
