#include "library/job/CategoryModifyService.h"

#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/Category.h"
#include "library/LibraryLog.h"
#include "library/job/CategoryCacheEdit.h"
#include "library/job/JobMessages.h"
#include "library/request/CategoryService.h"

#include <QJsonObject>

CategoryModifyService::CategoryModifyService(Category* edited, Category* cached) : edited(edited), cached(cached) {
    setAutoDelete(false);
}

CategoryModifyService::~CategoryModifyService() {
    delete edited;
}

void CategoryModifyService::run() {
    CategoryService().modifyCategoryToServer(edited, this);
}

void CategoryModifyService::onSuccess(QByteArray body) {
    qCDebug(libraryLog) << "CategoryModifyService::onSuccess   " << body;
    // A reply without the record would leave the editor waiting for ever, and
    // one without the category's id or name would store a row of neither.
    QJsonObject data;
    Category record;
    if (ReplyValues::dataObject(body, &data)) CategoryCacheEdit::readRecord(data, &record);
    if (!CategoryCacheEdit::namesCategory(&record)) {
        emit categoryModifyFail(cached, ReplyValues::incompleteReplyMessage());
        return;
    }
    // A rename changes name and times only, in the row of the edited copy's
    // user and id; the cached category belongs to the UI thread.
    record.userId = edited->userId;
    record.categoryId = edited->categoryId;
    if (!CategoryService::updateCategory(&record)) {
        emit categoryModifyFail(cached, JobMessages::localStoreFailed());
        return;
    }
    Category* target = cached;
    const QString name = record.categoryName;
    const qint64 times = record.times;
    UiHandOver::run([target, name, times] {
        target->categoryName = name;
        target->times = times;
    });
    emit categoryModifyFinish(cached);
}

void CategoryModifyService::onFail(int, QString message) {
    emit categoryModifyFail(cached, message);
}
