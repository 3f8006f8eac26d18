/*
 * Parses JSON text into one held document and answers typed lookups on it. parse comes first for
 * the getters that take only a key, since they look in the document's root object; the overloads
 * that take an object never touch the document. A value of another type gives the fallback rather
 * than a conversion.
 */
#include "app/foundation/http/JsonService.h"

#include "app/foundation/http/JsonKeyCheck.h"

#include <cmath>
#include <limits>

bool JsonService::parse(QByteArray json) {
    // QJsonDocument does not report a repeated key, so repeats are looked for in the raw text.
    // Clearing the document keeps an earlier parse from answering later getters.
    if (JsonKeyCheck::hasRepeatedKey(json)) {
        document = QJsonDocument();
        return false;
    }
    QJsonParseError error;
    document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        document = QJsonDocument();
        return false;
    }
    return true;
}

QString JsonService::getString(QString key) { return getString(key, getJsonObject()); }
int JsonService::getInt(QString key) { return getInt(key, getJsonObject()); }
bool JsonService::getBool(QString key) { return getBool(key, getJsonObject()); }
// A root array gives an empty object, so lookups by key alone then find nothing.
QJsonObject JsonService::getJsonObject() { return document.isObject() ? document.object() : QJsonObject(); }
bool JsonService::isJsonObject(QString key) { return isJsonObject(key, getJsonObject()); }
QJsonObject JsonService::getJsonObject(QString key) { return getJsonObject(key, getJsonObject()); }
QJsonValue JsonService::getValue(QString key) { return getValue(key, getJsonObject()); }

QString JsonService::getString(QString key, QJsonObject object) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

int JsonService::getInt(QString key, QJsonObject object) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return -1;
    const double number = value.toDouble();
    // Both checks come before the cast because converting an out-of-range double to int is
    // undefined: 3.0 gives 3, while 3.5 and 3000000000 give 0.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

bool JsonService::getBool(QString key, QJsonObject object) {
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

bool JsonService::isJsonObject(QString key, QJsonObject object) { return object.value(key).isObject(); }

QJsonObject JsonService::getJsonObject(QString key, QJsonObject object) {
    const QJsonValue value = object.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonValue JsonService::getValue(QString key, QJsonObject object) { return object.value(key); }
