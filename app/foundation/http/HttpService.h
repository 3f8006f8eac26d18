#pragma once

#include "app/foundation/http/HttpRequest.h"
#include "app/foundation/http/Parameter.h"

#include <QObject>

class DataEncryptionService;
class ResultListener;

// Sends one request on the calling thread and blocks in a local event loop
// until the reply has ended under the request's limits (HttpTransfer); the
// listener, when given, is called exactly once on this thread.
class HttpService : public QObject {
    Q_OBJECT
public:
    explicit HttpService(QObject* parent = nullptr) : QObject(parent) {}

    // The signer (when set) signs the finished body first; a request whose
    // address is not http(s) or whose headers fail HeaderField is refused
    // without sending anything.
    void send(HttpRequest& request, ResultListener* listener);

    // The same for a parameter filled by hand, with the API limits.
    void post(Parameter* parameter, ParameterType type, DataEncryptionService* signer, ResultListener* listener);
};
