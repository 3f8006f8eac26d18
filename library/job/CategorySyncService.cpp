#include "library/job/CategorySyncService.h"

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/http/FailureCode.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/User.h"
#include "library/LibraryLog.h"
#include "library/cache/CategoryUIService.h"
#include "library/db/CategoryDatabase.h"
#include "library/job/CategoryCacheEdit.h"
#include "library/job/JobMessages.h"
#include "library/request/CategoryService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <memory>

namespace {

// The records of one reply in reply order; each record's last state per id
// is what the table gets.
struct CategoryRecords {
    QList<Category*> records;
    // Deleted categories out of the caches, freed after the finish signal's slots.
    QList<Category*> retired;
    ~CategoryRecords() {
        qDeleteAll(records);
        qDeleteAll(retired);
    }

    bool writeTable() const {
        QMap<int, Category*> last;
        for (Category* record : records) last.insert(record->categoryId, record);
        QList<Category*> saved;
        QList<Category*> removed;
        for (Category* record : qAsConst(last)) (record->isDel ? removed : saved).append(record);
        return CategoryDatabase().applyChanges(saved, removed);
    }

    // UI thread. Takes over the records of new categories.
    void applyToCaches() {
        for (Category*& record : records) {
            Category* cached = CategoryUIService::CategoryMap->value(record->categoryId);
            if (record->isDel) {
                if (cached == nullptr) continue;
                CategoryCacheEdit::takeOut(cached);
                // The server moved its books to the default category.
                CategoryCacheEdit::moveItemsToDefault(cached->categoryId);
                retired.append(cached);
            } else if (cached == nullptr) {
                CategoryCacheEdit::ensureItemGroup(record->categoryId);
                CategoryCacheEdit::place(record);
                record = nullptr;
            } else {
                cached->categoryName = record->categoryName;
                cached->times = record->times;
                if (cached->parentId != record->parentId) CategoryCacheEdit::reparent(cached, record->parentId);
            }
        }
    }
};

}  // namespace

CategorySyncService::CategorySyncService(UserConfigService* settings)
    : settings(settings), token(UserService::USER->userToken), userId(UserService::USER->userId) {
    setAutoDelete(false);
}

void CategorySyncService::run() {
    CategoryService().syncCategoryToServer(token, settings->getCategoryLastTimesByUserId(), 2, this);
}

void CategorySyncService::onSuccess(QByteArray body) {
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // Without the array the data sync would wait for ever.
    if (!data.isArray()) {
        emit syncCategoryFail(codeOf(FailureCode::DataFormat), ReplyValues::incompleteReplyMessage());
        return;
    }
    auto received = std::make_shared<CategoryRecords>();
    for (const QJsonValue& element : data.toArray()) {
        auto* record = new Category();
        record->userId = userId;
        CategoryCacheEdit::readRecord(element.toObject(), record);
        // The caches, on the UI thread, take the new ones over.
        if (QCoreApplication::instance()) record->moveToThread(QCoreApplication::instance()->thread());
        received->records.append(record);
    }
    qCDebug(libraryLog) << "CategorySyncService: merging" << received->records.size() << "categories";
    if (!received->writeTable()) {
        emit syncCategoryFail(codeOf(FailureCode::Unspecified), JobMessages::localStoreFailed());
        return;
    }
    // An absent mark keeps the old one, so no change is asked for twice or missed.
    const QJsonValue stamp = reply.value(QStringLiteral("timestamp"));
    const bool hasMark = !stamp.isUndefined() && !stamp.isNull();
    const long long mark = ReplyValues::longLongOr0(stamp);
    UserConfigService* store = settings;
    const QString owner = userId;
    UiHandOver::run([received, store, owner, hasMark, mark] {
        // A user who signed out meanwhile keeps the table rows only.
        if (UserService::USER->userId != owner) return;
        received->applyToCaches();
        if (hasMark) store->saveCategoryLastTimesByUserId(mark);
    });
    emit syncCategoryFinish();
    // The tree items may point at deleted categories until the signal's slots
    // rebuild the tree: the records go only after them.
    UiHandOver::run([received] {
        qDeleteAll(received->retired);
        received->retired.clear();
    });
}

void CategorySyncService::onFail(int code, QString message) {
    emit syncCategoryFail(code, message);
}
