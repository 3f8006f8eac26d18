#pragma once

#include "app/foundation/http/ListenerOwner.h"
#include "app/foundation/http/ResultListener.h"

// Hands the translation service's transport outcome to its TranslateService,
// which it owns: destroying the listener after the report frees the service
// (on the service's own thread).
class TranslateResultListener : public ResultListener {
public:
    explicit TranslateResultListener(AbstractBusinessResultListener* listener);
    ~TranslateResultListener() override;

    void onSuccess(QByteArray body) override;
    // Code 0 with the error text up to its first zero byte.
    void onFail(QByteArray error) override;
    void onProgress(qint64, qint64) override {}

private:
    ListenerOwner listener;
};
