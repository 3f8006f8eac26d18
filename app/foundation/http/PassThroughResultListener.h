#pragma once

#include "app/foundation/http/ResultListener.h"

class AbstractBusinessResultListener;

// Passes bodies and progress on to a business listener it does not own; the
// adapters derived from it decide what a failure becomes.
class PassThroughResultListener : public ResultListener {
public:
    explicit PassThroughResultListener(AbstractBusinessResultListener* listener) : listener(listener) {}

    void onSuccess(QByteArray body) override;
    void onProgress(qint64 done, qint64 total) override;

protected:
    AbstractBusinessResultListener* listener;
};
