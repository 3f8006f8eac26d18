/*
 * Feeds body chunks to the list stream, passes each readable element to the receiver, and at the
 * end has the base class judge what remains.
 */
#include "app/foundation/http/JsonListResultListener.h"

#include "app/foundation/http/JsonListElement.h"
#include "app/foundation/http/JsonListReceiver.h"

JsonListResultListener::JsonListResultListener(AbstractBusinessResultListener* listener, JsonListReceiver* receiver)
    : JsonResultListener(listener),
      receiver(receiver),
      stream([this](const QByteArray& element) { readElement(element); }) {}

void JsonListResultListener::onBodyChunk(const QByteArray& chunk) {
    if (!malformed) stream.feed(chunk);
}

void JsonListResultListener::readElement(const QByteArray& element) {
    // The stream does not learn of a bad element and goes on through the current chunk, so later
    // elements are dropped here.
    if (malformed) return;
    JsonListElement read;
    if (!read.read(element)) {
        malformed = true;
        return;
    }
    if (receiver) receiver->onListElement(read);
}

void JsonListResultListener::onSuccess(QByteArray) {
    // A reply that is not JSON judges as an empty body does: a data format error.
    JsonResultListener::onSuccess(malformed || stream.isBroken() ? QByteArray() : stream.envelope());
}
