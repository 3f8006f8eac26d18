#pragma once

#include "app/foundation/http/JsonListStream.h"
#include "app/foundation/http/JsonResultListener.h"

class JsonListReceiver;

// JsonResultListener for a reply whose "data" is a list that grows with the
// library: the body is read as it arrives, each element of the list parsed on
// its own and handed to the receiver, so that neither the whole text nor the
// whole document is ever held. The rest of the reply (the envelope, with the
// list written as []) is then judged as JsonResultListener judges a reply and
// reaches the business listener. Text that is not JSON, or whose objects repeat
// a key, is the same data format error as there, after whatever elements came
// before it. The receiver is not owned (as a rule it is the business listener).
class JsonListResultListener : public JsonResultListener {
public:
    JsonListResultListener(AbstractBusinessResultListener* listener, JsonListReceiver* receiver);

    bool readsBodyInChunks() const override { return true; }
    void onBodyChunk(const QByteArray& chunk) override;
    // The body is empty: it went through onBodyChunk.
    void onSuccess(QByteArray body) override;

private:
    void readElement(const QByteArray& element);

    JsonListReceiver* receiver;
    JsonListStream stream;
    bool malformed = false;
};
