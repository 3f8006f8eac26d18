#pragma once

#include "reader/window/marks/AbstractReaderService.h"

#include "app/foundation/http/BusinessResultListener.h"
#include "reader/engine/api/SDKParaInfo.h"

#include <QString>

#include <memory>

class SharedStressStore;

// The push: sends every mark of the book the note server has not confirmed
// (deleted ones included) and merges the server's answer: marks unchanged
// since they were read here become confirmed. With nothing unsent it sends
// nothing and succeeds at once. The closing push (closing set) runs after the
// window is gone and writes the table alone. A push never moves the sync
// time: only a fetch knows what changed elsewhere.
class StressBatchSaveService : public AbstractReaderService, public BusinessResultListener {
    Q_OBJECT
public:
    StressBatchSaveService(QString bookId, const SDKParaInfo& parameters, std::shared_ptr<SharedStressStore> store,
                           bool closing);

    // Sends the request; the job is deleted after its report (also when
    // nothing was sent), so the caller must not touch it afterwards.
    ~StressBatchSaveService() override;

    void save();

    void onFail(int code, QString message) override;
    void onSuccess(QByteArray body) override;

signals:
    void success();
    void fail(QString message);

private:
    bool closing;
    QString bookId;
    SDKParaInfo parameters;
    std::shared_ptr<SharedStressStore> store;
};
