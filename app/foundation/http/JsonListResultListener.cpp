#include "app/foundation/http/JsonListResultListener.h"

#include "app/foundation/http/JsonKeyCheck.h"
#include "app/foundation/http/JsonListReceiver.h"

#include <QJsonArray>
#include <QJsonDocument>

JsonListResultListener::JsonListResultListener(AbstractBusinessResultListener* listener, JsonListReceiver* receiver)
    : JsonResultListener(listener),
      receiver(receiver),
      stream([this](const QByteArray& element) { readElement(element); }) {}

void JsonListResultListener::onBodyChunk(const QByteArray& chunk) {
    if (!malformed) stream.feed(chunk);
}

void JsonListResultListener::readElement(const QByteArray& element) {
    if (malformed) return;
    // In an array, so that a number or a text parses as well as an object.
    const QByteArray text = '[' + element + ']';
    QJsonParseError error{};
    const QJsonDocument document = JsonKeyCheck::hasRepeatedKey(text) ? QJsonDocument()
                                                                      : QJsonDocument::fromJson(text, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError) {
        malformed = true;
        return;
    }
    if (receiver) receiver->onListElement(document.array().at(0));
}

void JsonListResultListener::onSuccess(QByteArray) {
    // A reply that is not JSON judges as an empty body does: a data format error.
    JsonResultListener::onSuccess(malformed || stream.isBroken() ? QByteArray() : stream.envelope());
}
