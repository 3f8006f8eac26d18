/*
 * Sends one upgrade check and turns the outcome into a signal: a reply body goes through parse()
 * and out with finish, a failure goes out with fail. A reply that can't be read still ends in
 * finish, with a default record.
 */
#include "shell/upgrade/UpGradeUIService.h"

#include "app/foundation/http/ReceiverListener.h"
#include "shell/upgrade/UpGradeInfoService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

void UpGradeUIService::upGrade() {
    // The service is a temporary that ends with this statement; the outcome comes through the
    // listener.
    UpGradeInfoService().upGrade(new ReceiverListener(
        this, {[this](QByteArray body) { emit finish(parse(body)); },
               [this](FailureCode, QString message) { emit fail(message); }}));
}

UpGrade UpGradeUIService::parse(const QByteArray& body) {
    UpGrade record;
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
    // A body that isn't JSON ends here too, since it gives an empty object without "data".
    if (!data.isObject()) return record;
    const QJsonObject object = data.toObject();
    record.appName = object.value(QStringLiteral("appName")).toString();
    record.appUrl = object.value(QStringLiteral("appUrl")).toString();
    record.desc = object.value(QStringLiteral("desc")).toString();
    // Only a JSON true counts: 1 or "true" reads as false.
    record.hasNewApp = object.value(QStringLiteral("hasNewApp")).toBool();
    record.terminal = object.value(QStringLiteral("terminal")).toString();
    record.upgradeType = object.value(QStringLiteral("upgradeType")).toInt();
    record.upgradeNum = object.value(QStringLiteral("upgradeNum")).toInt();
    record.version = object.value(QStringLiteral("version")).toString();
    // A number or a numeric text.
    record.fileSize = object.value(QStringLiteral("fileSize")).toVariant().toLongLong();
    return record;
}
