/*
 * Asks the note server for one book's marks and merges the answer into the shared store. load
 * sends the request with the job as its own listener; onSuccess or onFail then turns the outcome
 * into a signal for the window.
 */
#include "reader/window/marks/StressLoadService.h"

#include "reader/window/marks/SharedStressStore.h"
#include "reader/window/marks/StressJsonHeler.h"

#include "app/foundation/http/JsonService.h"

#include <QDebug>
#include <QJsonArray>

StressLoadService::StressLoadService(qint64 lastUpdateTimes, QString bookId, const SDKParaInfo& parameters,
                                     std::shared_ptr<SharedStressStore> store)
    : bookId(std::move(bookId)), parameters(parameters), lastUpdateTimes(lastUpdateTimes), store(std::move(store))
{
}

StressLoadService::~StressLoadService() = default;

void StressLoadService::load()
{
    QMap<QString, QString> fields = makeCommonParam(parameters);
    fields.insert(QStringLiteral("bookId"), bookId);
    // The window keeps the time reported by success when it is newer, and passes the kept time in
    // again at the next fetch.
    fields.insert(QStringLiteral("lastUpdateTimes"), QString::number(lastUpdateTimes));
    start(getBaseUrl() + QStringLiteral("/reader/bookmark/fetch_new.shtml"), fields, this);
}

void StressLoadService::onSuccess(QByteArray body)
{
    JsonService json;
    // The result needs no check: StressJsonResultListener parsed this same body and found code 200
    // before passing it on.
    json.parse(body);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (data.isNull()) {
        emit fail(QStringLiteral("没有数据1"));
    } else if (data.isArray()) {
        // Merged before success is emitted, because the window rebuilds its lists from the store
        // on that signal. An empty array is no failure and reports -1.
        const qint64 newest = StressJsonHeler(bookId, parameters).handleLoadResult(data, store->get());
        qDebug() << "Stress load:" << data.toArray().size() << "marks received";
        emit success(newest);
    } else {
        emit fail(QStringLiteral("没有数据2"));
    }
}

void StressLoadService::onFail(int code, QString message)
{
    qDebug().noquote() << "Stress load fail , code : " + QString::number(code) + "   message  : " + message;
    emit fail(message);
}
