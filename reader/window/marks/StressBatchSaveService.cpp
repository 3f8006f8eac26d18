/*
 * Pushes the unsent marks of one book and user as a JSON text inside a form field. The job first
 * reads the marks from the store, then either ends at once or becomes the listener of its own
 * request. The answer is merged through StressJsonHeler before success goes out, and the shared
 * store pointer keeps the store in place until the job is destroyed.
 */
#include "reader/window/marks/StressBatchSaveService.h"

#include "reader/window/marks/SharedStressStore.h"
#include "reader/window/marks/StressJsonHeler.h"

#include "app/foundation/http/JsonService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"

#include <QDebug>

StressBatchSaveService::StressBatchSaveService(QString bookId, const SDKParaInfo& parameters,
                                               std::shared_ptr<SharedStressStore> store, bool closing)
    : closing(closing), bookId(std::move(bookId)), parameters(parameters), store(std::move(store))
{
}

StressBatchSaveService::~StressBatchSaveService() = default;

void StressBatchSaveService::save()
{
    StressService* marks = store->get();
    const std::vector<std::unique_ptr<Stress>> unsent =
        marks ? marks->loadStressNoneUpload(bookId, parameters.getUserId()) : std::vector<std::unique_ptr<Stress>>();
    // Without a request nothing else would delete the job, so it deletes itself, after the signal
    // and with no member touched afterwards.
    if (unsent.empty()) {
        emit success();
        delete this;
        return;
    }
    QMap<QString, QString> fields = makeCommonParam(parameters);
    fields.insert(QStringLiteral("bookId"), bookId);
    const QString upload = StressJsonHeler::makeStressBatchJson(unsent);
    // The marks are the reader's own texts: their count and size only.
    qDebug().noquote() << "StressSave : " + QString::number(unsent.size()) + " marks, " +
                              QString::number(upload.size()) + " characters";
    fields.insert(QStringLiteral("marks"), upload);
    // The job is service and listener in one and belongs to the request from here on, so this
    // stays the last statement.
    start(getBaseUrl() + QStringLiteral("/reader/bookmark/pushMark_new.shtml"), fields, this);
}

void StressBatchSaveService::onSuccess(QByteArray body)
{
    JsonService json;
    json.parse(body);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (data.isNull()) {
        emit fail(QStringLiteral(" Stress is fail, data is null !!"));
    } else if (data.isArray()) {
        // The merge precedes success because the window then asks the store which bookmarks gave
        // way. An empty array merges nothing and still succeeds.
        StressJsonHeler(bookId, parameters).handleUploadResult(data, store->get(), closing);
        emit success();
    } else {
        emit fail(QStringLiteral(" Stress is fail, data format error\u00B7"));
    }
}

void StressBatchSaveService::onFail(int code, QString message)
{
    qDebug().noquote() << "StressSaveService::onFail code : " + QString::number(code) + " " + message;
    emit fail(message);
}
