#pragma once

#include "app/foundation/http/PassThroughResultListener.h"

// Any failure becomes code -1 with a fixed message.
class DownloadResultListener : public PassThroughResultListener {
public:
    using PassThroughResultListener::PassThroughResultListener;

    void onSuccess(QByteArray body) override;
    void onFail(QByteArray error) override;
};
