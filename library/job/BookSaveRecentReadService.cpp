/*
 * Reports the book read last, then brings shelf, row and setting in line with the reply. What the
 * reply needs of the user and the recent list is copied in the constructor; the shelf entry is
 * looked up again by id on the UI thread.
 */
#include "library/job/BookSaveRecentReadService.h"

#include "account/config/UserConfigService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookDatabase.h"
#include "library/request/FileEntityService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

BookSaveRecentReadService::BookSaveRecentReadService(User* user, int bookId, QList<FileEntity*>* recentList,
                                                     UserConfigService* settings)
    : token(user->userToken), userId(user->userId), bookId(bookId), settings(settings) {
    QStringList ids;
    for (const FileEntity* entity : *recentList) ids << QString::number(entity->bookId);
    recentIds = ids.join(QLatin1Char(';'));
    setAutoDelete(false);
}

void BookSaveRecentReadService::run() {
    FileEntityService().saveRecentReadToServer(token, bookId, this);
}

void BookSaveRecentReadService::onSuccess(QByteArray body) {
    long long times = 0;
    // Here "data" is the change time itself, not an array or a record.
    if (!ReplyValues::toLongLong(QJsonDocument::fromJson(body).object().value(QStringLiteral("data")), &times)) {
        emit fail(QStringLiteral("Data parse error !!"));
        return;
    }
    const int id = bookId;
    const QString owner = userId;
    UiHandOver::run([id, owner, times] {
        FileEntity* entity = FileUIService::FileEBookMap->value(id);
        // The book may have left the shelf since the job was made; the recent list is stored all
        // the same.
        if (!entity) return;
        entity->times = times;
        // Written under the user id taken at construction, whoever is signed in by now.
        BookDatabase().updateBookByUserId(entity, owner);
        QList<FileEntity*>* group = FileUIService::FileEBookCategoryGroupMap->value(entity->categoryId);
        // Above 0 leaves out both an entry already first (0) and one not in the group (-1). With
        // 5, 8, 3 and book 3 read, the order becomes 3, 5, 8.
        if (group && group->indexOf(entity) > 0) group->move(group->indexOf(entity), 0);
    });
    if (!recentIds.isEmpty()) settings->saveRecentRead(recentIds);
    emit success(bookId);
}

void BookSaveRecentReadService::onFail(int, QString message) {
    emit fail(message);
}
