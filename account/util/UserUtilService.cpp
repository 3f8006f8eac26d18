/*
 * Picks one of two whole-text patterns by area code and returns an empty text or a message; the
 * static patterns are compiled once and reused.
 */
#include "account/util/UserUtilService.h"

#include <QRegularExpression>

QString UserUtilService::checkUserMobileNumber(const QString& areaCode, const QString& phone) const {
    static const QRegularExpression kMainland(QStringLiteral("^1\\d{10}$"));
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]*$"));
    if (areaCode == QLatin1String("0086") || areaCode == QLatin1String("00086"))
        return kMainland.match(phone).hasMatch() ? QString() : QStringLiteral("国内手机号格式不正确 !!");
    return kDigits.match(phone).hasMatch() ? QString() : QStringLiteral("手机号格式不正确 !!");
}
