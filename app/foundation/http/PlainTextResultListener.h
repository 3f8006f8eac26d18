#pragma once

#include "app/foundation/http/ResultListener.h"

class AbstractBusinessResultListener;

// Passes bodies through; any failure becomes code 1 with the whole error text.
// Does not own the business listener.
class PlainTextResultListener : public ResultListener {
public:
    explicit PlainTextResultListener(AbstractBusinessResultListener* listener) : listener(listener) {}

    void onSuccess(QByteArray body) override;
    void onFail(QByteArray error) override;
    void onProgress(qint64 done, qint64 total) override;

private:
    AbstractBusinessResultListener* listener;
};
