/*
 * Asks the server for the positions changed since the given mark and turns the reply's array into
 * a map handed on by signal. On the way the newest change time is stored as the next mark. Each
 * reply ends in one signal, success or fail, and the data sync waits for it.
 */
#include "library/job/BookReadPositionLoadService.h"

#include "account/config/UserConfigService.h"
#include "account/util/ReplyValues.h"
#include "app/foundation/http/FailureCode.h"
#include "library/request/FileEntityService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

BookReadPositionLoadService::BookReadPositionLoadService(qint64 lastSyncDate, const QString& token,
                                                         UserConfigService* settings)
    : lastSyncDate(lastSyncDate), token(token), settings(settings) {
    setAutoDelete(false);
}

void BookReadPositionLoadService::run() {
    FileEntityService().loadReadPositionFromServer(token, lastSyncDate, this);
}

void BookReadPositionLoadService::onSuccess(QByteArray body) {
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
    // Without the array the data sync would wait for ever.
    if (!data.isArray()) {
        emit fail(codeOf(FailureCode::DataFormat), ReplyValues::incompleteReplyMessage());
        return;
    }
    // Stays empty for an empty array, which still counts as success.
    auto* positions = new QMap<long long, long long>();
    long long newest = 0;
    for (const QJsonValue& element : data.toArray()) {
        const QJsonObject record = element.toObject();
        // A book listed twice keeps its later record: 12 with 300, then 12 with 450, leaves 450.
        positions->insert(ReplyValues::longLongOr0(record.value(QStringLiteral("bookId"))),
                          ReplyValues::longLongOr0(record.value(QStringLiteral("pageIndex"))));
        // The records may come in any order: times 5, 9, 7 give 9.
        newest = qMax(newest, ReplyValues::longLongOr0(record.value(QStringLiteral("lastSyncDate"))));
    }
    // An empty answer keeps the mark: 0 would fetch every position again next time.
    if (newest > 0) settings->saveReadPositionLastTimes(newest);
    emit success(positions);
}

void BookReadPositionLoadService::onFail(int code, QString message) {
    emit fail(code, message);
}
