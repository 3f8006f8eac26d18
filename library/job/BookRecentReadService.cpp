/*
 * Turns the server's list of recent ids into a list of shelf items, and a list of items into the
 * text kept as a setting. The reply is parsed on its own thread, but the ids are looked up on the
 * UI thread, where the shelf lives.
 */
#include "library/job/BookRecentReadService.h"

#include "account/config/UserConfigService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/FileUIService.h"
#include "library/request/FileEntityService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

BookRecentReadService::BookRecentReadService(const QString& token, UserConfigService* settings)
    : token(token), settings(settings) {
    setAutoDelete(false);
}

void BookRecentReadService::run() {
    FileEntityService().loadRecentReadToServer(token, this);
}

void BookRecentReadService::onSuccess(QByteArray body) {
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
    // Without the array the data sync would wait for ever.
    if (!data.isArray()) {
        emit fail(ReplyValues::incompleteReplyMessage());
        return;
    }
    QList<long long> ids;
    for (const QJsonValue& id : data.toArray()) ids.append(ReplyValues::longLongOr0(id));
    // Made here so that the signal can carry the pointer, while the hand-over fills it.
    auto* books = new QList<FileEntity*>();
    UiHandOver::run([books, ids] {
        // The server's order is kept and ids not on the shelf drop out: 12, 99, 7 without a book
        // 99 gives the items of 12 and 7.
        for (const long long id : ids)
            if (FileEntity* entity = FileUIService::FileEBookMap->value(static_cast<int>(id))) books->append(entity);
    });
    emit success(books);
}

void BookRecentReadService::onFail(int, QString message) {
    emit fail(message);
}

// An empty list gives an empty text, which saveRecentRead takes as nothing to store.
QString BookRecentReadService::recentReadText(const QList<FileEntity*>& list) {
    QStringList ids;
    for (const FileEntity* entity : list) ids << QString::number(entity->bookId);
    return ids.join(QLatin1Char(';'));
}

void BookRecentReadService::saveRecentRead(QList<FileEntity*>* list) {
    const QString text = recentReadText(*list);
    if (!text.isEmpty()) settings->saveRecentRead(text);
}
