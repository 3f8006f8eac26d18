#pragma once

#include "app/foundation/http/BusinessService.h"

#include <QMap>
#include <QString>

class AbstractBusinessResultListener;
class JsonListReceiver;

// Base of the API-server clients: the base address, the common body section,
// signing of every JSON request, and replies judged through JsonResultListener.
// The business listener handed to start/startUpLoad is deleted after its one
// report; the one handed to startDownLoad is not.
class AbstractService : public BusinessService {
    Q_OBJECT
public:
    AbstractService();

    void start(QString url, JsonSections* parameters, Fields* headers, AbstractBusinessResultListener* listener);
    void start(QString url, Fields* headers, QString json, bool useRawBody, AbstractBusinessResultListener* listener);
    // The same for an endpoint whose reply is a list that grows with the
    // library, under TransferLimits::apiList(). With a receiver the list is
    // read as it arrives (JsonListResultListener), its elements going to the
    // receiver; without one the reply is read whole.
    void startList(QString url, JsonSections* parameters, Fields* headers, AbstractBusinessResultListener* listener,
                   JsonListReceiver* receiver);
    void startUpLoad(QString url, Fields* fields, Fields* files, AbstractBusinessResultListener* listener);
    void startDownLoad(QString url, QString filePath, AbstractBusinessResultListener* listener);
    // The same for a file whose size the caller knows (from the server's
    // listing): a body of any other size fails and nothing is stored.
    void startDownLoad(QString url, QString filePath, qint64 expectedBytes, AbstractBusinessResultListener* listener);

    // A new "commonData" section: "terminal" (the operating-system name) and
    // "timestamp" (milliseconds since the epoch, now).
    static Fields* makeCommonParam();

protected:
    // Scheme and host, no trailing slash; clients append "/api/…" or "/doc/…".
    QString baseUrl;
};
