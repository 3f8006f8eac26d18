#include "library/job/BookSyncService.h"

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/User.h"
#include "library/LibraryLog.h"
#include "library/job/BookSyncMerge.h"
#include "library/job/JobMessages.h"
#include "library/request/FileEntityService.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

BookSyncService::BookSyncService(UserConfigService* settings)
    : settings(settings),
      token(UserService::USER->userToken),
      userId(UserService::USER->userId),
      merge(std::make_shared<BookSyncMerge>(userId)) {
    setAutoDelete(false);
}

QString BookSyncService::parseErrorMessage() {
    return QStringLiteral("数据解析错误，请联系技术支持!!");
}

void BookSyncService::run() {
    FileEntityService().syncBookFromServer(token, settings->getBookLastTimesByUserId(), 2, this, this);
}

void BookSyncService::onListElement(const QJsonValue& element) {
    merge->add(element.toObject());
}

void BookSyncService::onSuccess(QByteArray body) {
    // The list's books came before, as the reply arrived; here "data" is what
    // is left of it.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isArray()) {
        qCDebug(libraryLog) << "!jsonValue.isArray()";
        emit syncBookFail(parseErrorMessage());
        return;
    }
    if (merge->size() == 0) {
        emit syncBookFinish();
        return;
    }
    qCDebug(libraryLog) << "BookSyncService: merging" << merge->size() << "books";
    if (!merge->writeTable()) {
        emit syncBookFail(JobMessages::localStoreFailed());
        return;
    }
    UserConfigService* store = settings;
    const QString owner = userId;
    const std::shared_ptr<BookSyncMerge> merge = this->merge;
    UiHandOver::run([merge, store, owner] {
        // A user who signed out meanwhile keeps the table rows only.
        if (UserService::USER->userId != owner) return;
        merge->applyToCaches();
        if (merge->newest() > 0) store->saveBookLastTimesByUserId(merge->newest());
    });
    emit syncBookFinish();
    // Queued behind the signal's slots, which drop the deleted books first.
    UiHandOver::run([merge] { merge->freeRetired(); });
}

void BookSyncService::onFail(int, QString message) {
    emit syncBookFail(message);
}
