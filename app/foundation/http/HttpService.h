#pragma once

#include "app/foundation/http/Parameter.h"

#include <QObject>

class DataEncryptionService;
class ResultListener;

// Sends one POST on the calling thread and blocks in a local event loop until
// the reply has ended; the listener is called exactly once on this thread.
class HttpService : public QObject {
    Q_OBJECT
public:
    explicit HttpService(QObject* parent = nullptr) : QObject(parent) {}

    void post(Parameter* parameter, ParameterType type, DataEncryptionService* signer, ResultListener* listener);
};
