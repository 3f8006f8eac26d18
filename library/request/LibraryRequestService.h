#pragma once

#include "app/foundation/http/AbstractService.h"

class BusinessResultListener;
class JsonListReceiver;

// What the book and category request builders share: the signed JSON
// envelope {"commonData", "param"} posted to a path of the API server.
class LibraryRequestService : public AbstractService {
    Q_OBJECT
protected:
    // Header map {"token": token}.
    static Fields* tokenHeader(const QString& token);
    // Posts to the API server's base address followed by path. param (every
    // value a text) becomes the "param" member; with none the body has
    // "commonData" only. The request layer takes the maps and the listener,
    // which receives the outcome on a request-pool thread and is then deleted.
    void post(const QString& path, Fields* headers, Fields* param, BusinessResultListener* listener);
    // The same for an endpoint whose reply lists what grows with the library
    // (AbstractService::startList): with a receiver the reply's "data" list is
    // read element by element as it arrives.
    void postList(const QString& path, Fields* headers, Fields* param, BusinessResultListener* listener,
                  JsonListReceiver* receiver);

private:
    // The body's sections: "commonData" and, when given, "param".
    static JsonSections* envelope(Fields* param);
};
