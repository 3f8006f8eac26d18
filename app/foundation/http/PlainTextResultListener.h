#pragma once

#include "app/foundation/http/PassThroughResultListener.h"

// Any failure becomes code 1 with the whole error text as the message.
class PlainTextResultListener : public PassThroughResultListener {
public:
    using PassThroughResultListener::PassThroughResultListener;

    void onFail(QByteArray error) override;
};
