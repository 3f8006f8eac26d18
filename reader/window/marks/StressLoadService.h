#pragma once

#include "reader/window/marks/AbstractReaderService.h"

#include "app/foundation/http/BusinessResultListener.h"
#include "reader/engine/api/SDKParaInfo.h"

#include <QString>

#include <memory>

class SharedStressStore;

// The fetch: asks the note server for the book's marks changed after the
// last sync, merges them into the store (on the store's thread) and reports
// the newest update time among them, -1 for none. One request; the request
// layer deletes the job after its report.
class StressLoadService : public AbstractReaderService, public BusinessResultListener {
    Q_OBJECT
public:
    StressLoadService(qint64 lastUpdateTimes, QString bookId, const SDKParaInfo& parameters,
                      std::shared_ptr<SharedStressStore> store);

    ~StressLoadService() override;

    void load();

    void onFail(int code, QString message) override;
    void onSuccess(QByteArray body) override;

signals:
    void success(long long newest);
    void fail(QString message);

private:
    QString bookId;
    SDKParaInfo parameters;
    qint64 lastUpdateTimes;
    std::shared_ptr<SharedStressStore> store;
};
