#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

// Typed questions about one parsed JSON document, each with a fixed fallback so
// callers never branch on JSON types.
class JsonService : public QObject {
    Q_OBJECT
public:
    explicit JsonService(QObject* parent = nullptr) : QObject(parent) {}

    // True when the bytes parse into a non-null document; otherwise the
    // document is null and every getter gives its fallback. Text whose objects
    // repeat a key is refused (JsonKeyCheck).
    bool parse(QByteArray json);

    // "" when missing or not a string.
    QString getString(QString key);
    // The number when whole and in int range, 0 for other numbers, -1 when
    // missing or not a number.
    int getInt(QString key);
    bool getBool(QString key);
    QJsonObject getJsonObject();
    bool isJsonObject(QString key);
    QJsonObject getJsonObject(QString key);
    QJsonValue getValue(QString key);

    QString getString(QString key, QJsonObject object);
    int getInt(QString key, QJsonObject object);
    bool getBool(QString key, QJsonObject object);
    bool isJsonObject(QString key, QJsonObject object);
    QJsonObject getJsonObject(QString key, QJsonObject object);
    QJsonValue getValue(QString key, QJsonObject object);

private:
    QJsonDocument document;
};
