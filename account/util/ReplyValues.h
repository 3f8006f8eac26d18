#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Typed reads of the members of an API-server reply, which sends numbers
// either as JSON numbers or as decimal texts.
class ReplyValues {
public:
    // A whole JSON number or a decimal text as a 64-bit number; false for
    // anything else (missing, fractional, out of range, other text).
    static bool toLongLong(const QJsonValue& value, long long* result);
    // As toLongLong, 0 when it is none.
    static long long longLongOr0(const QJsonValue& value);
    // A byte count as whole MiB followed by "M" (the quotient truncated).
    static QString mebibytes(long long bytes);
    // The reply's "data" member when it is an object; false otherwise.
    static bool dataObject(const QByteArray& body, QJsonObject* data);
    // The message of a 900 reply that lacks what the job needs.
    static QString incompleteReplyMessage();
};
