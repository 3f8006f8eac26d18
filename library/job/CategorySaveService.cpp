#include "library/job/CategorySaveService.h"

#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/Category.h"
#include "library/LibraryLog.h"
#include "library/job/CategoryCacheEdit.h"
#include "library/job/JobMessages.h"
#include "library/request/CategoryService.h"

#include <QJsonObject>

CategorySaveService::CategorySaveService(Category* category) : category(category) {
    setAutoDelete(false);
}

void CategorySaveService::run() {
    CategoryService().saveCategoryToServer(category, this);
}

void CategorySaveService::onSuccess(QByteArray body) {
    qCDebug(libraryLog) << "CategorySaveService::onSuccess   " << body;
    // A reply without the record would leave the editor waiting for ever, and
    // one without the category's id or name would store a row of neither.
    QJsonObject data;
    Category record;
    if (ReplyValues::dataObject(body, &data)) CategoryCacheEdit::readRecord(data, &record);
    if (!CategoryCacheEdit::namesCategory(&record)) {
        emit categorySaveFail(ReplyValues::incompleteReplyMessage());
        return;
    }
    // Nobody else holds the new category until the caches take it.
    CategoryCacheEdit::readRecord(data, category);
    if (!CategoryService::saveCategory(category)) {
        emit categorySaveFail(JobMessages::localStoreFailed());
        return;
    }
    Category* saved = category;
    UiHandOver::run([saved] { CategoryCacheEdit::place(saved); });
    emit categorySaveFinish(category);
}

void CategorySaveService::onFail(int, QString message) {
    emit categorySaveFail(message);
}
