#pragma once

#include "app/foundation/http/AbstractBusinessResultListener.h"

// A business listener that ignores everything; clients override what they need.
class BusinessResultListener : public AbstractBusinessResultListener {
public:
    void onSuccess(QByteArray) override {}
    void onFail(int, QString) override {}
    void onProgress(qint64, qint64) override {}
};
