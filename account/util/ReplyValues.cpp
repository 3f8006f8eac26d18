/*
 * Turns loosely typed reply members into checked C++ values, reporting failure by a false return
 * instead of an error, with the output left as it was.
 */
#include "account/util/ReplyValues.h"

#include <QJsonDocument>

#include <cmath>

// The result is written only on success, so a caller may preset a default.
bool ReplyValues::toLongLong(const QJsonValue& value, long long* result) {
    if (value.isString()) {
        bool ok = false;
        const long long number = value.toString().toLongLong(&ok, 10);
        if (ok) *result = number;
        return ok;
    }
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
    // Doubles hold whole numbers exactly up to 2^53; ids beyond that come as texts.
    constexpr double kExact = 9007199254740992.0;
    // 2.5 fails because its truncation is 2.
    if (std::trunc(number) != number || std::fabs(number) > kExact) return false;
    *result = static_cast<long long>(number);
    return true;
}

long long ReplyValues::longLongOr0(const QJsonValue& value) {
    long long number = 0;
    return toLongLong(value, &number) ? number : 0;
}

// 5767168 bytes give "5M"; anything below 1048576 gives "0M".
QString ReplyValues::mebibytes(long long bytes) {
    return QString::number(static_cast<int>(bytes / 1048576)) + QLatin1Char('M');
}

bool ReplyValues::dataObject(const QByteArray& body, QJsonObject* data) {
    // A malformed body parses to an empty object, whose missing member fails the check below.
    const QJsonValue value = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
    if (!value.isObject()) return false;
    *data = value.toObject();
    return true;
}

QString ReplyValues::incompleteReplyMessage() {
    return QStringLiteral("data format error !!");
}
