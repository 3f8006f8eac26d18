/*
 * Sends one text to be translated and turns the answer into a finish or fail signal. translate
 * checks the configured address, signs and sends the form, and gives the request a
 * TranslateResultListener that calls back onSuccess or onFail. Those two only emit: the object is
 * freed with its listener. When nothing is sent, translate deletes the object itself, so the
 * caller must not touch it after that call.
 */
#include "reader/window/translate/TranslateService.h"

#include "reader/window/translate/TranslateResultListener.h"

#include "app/foundation/http/JsonService.h"
#include "app/foundation/http/ReaderNetworkSettings.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// An error that parses as JSON is reduced to its "msg" field; other text is passed on as it came.
QString messageOf(const QByteArray& error)
{
    JsonService json;
    return json.parse(error) ? json.getString(QStringLiteral("msg")) : QString::fromUtf8(error);
}

}  // namespace

TranslateService::TranslateService(QString content, int ticket) : content(std::move(content)), ticket(ticket) {}

// The order of the four parts is fixed by the service, and the text is hashed as plain UTF-8,
// before any form encoding. The digest is written as 32 lowercase hex digits.
QString TranslateService::sign(const QString& appId, const QString& content, const QString& salt, const QString& key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((appId + content + salt + key).toUtf8(), QCryptographicHash::Md5).toHex());
}

TranslateService::~TranslateService() = default;

QMap<QString, QString> TranslateService::makeFields(const QString& appId, const QString& key, const QString& content,
                                                     const QString& salt, const QString& to)
{
    return {{QStringLiteral("appid"), appId},
            {QStringLiteral("q"), content},
            {QStringLiteral("from"), QStringLiteral("auto")},
            {QStringLiteral("to"), to},
            {QStringLiteral("salt"), salt},
            {QStringLiteral("sign"), sign(appId, content, salt, key)}};
}

void TranslateService::translate(const QString& to)
{
    // An empty text ends here without either signal.
    if (content.isEmpty()) {
        delete this;
        return;
    }
    const QString base = ReaderNetworkSettings::translationBaseUrl();
    const QUrl address(base);
    if (!address.isValid() || address.host().isEmpty() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        emit fail(QStringLiteral("翻译服务地址未设置, 未发送"));
        delete this;
        return;
    }
    // A number from 0 to 99999. The same value must go into the form and the signature, so it is
    // drawn once and passed to makeFields.
    const QString salt = QString::number(QRandomGenerator::global()->bounded(100000));
    HttpRequest request;
    request.url = base + QStringLiteral("/api/trans/vip/translate");
    request.type = Parameter::Form;
    request.body = Parameter::formText(makeFields(ReaderNetworkSettings::translationAppId(),
                                                  ReaderNetworkSettings::translationKey(), content, salt, to));
    send(std::move(request), std::make_unique<TranslateResultListener>(this));
}

void TranslateService::onSuccess(QByteArray body)
{
    // The answer holds the reader's text: its size only.
    qDebug().noquote() << "TranslateService::onSuccess " + QString::number(body.size()) + " bytes";
    JsonService json;
    if (!json.parse(body)) {
        emit fail(QStringLiteral("data format error !!"));
        return;
    }
    // The code is accepted as a string or a number; a missing field is neither, and the answer is
    // then read as a translation.
    if (json.getValue(QStringLiteral("error_code")).isString() || json.getValue(QStringLiteral("error_code")).isDouble()) {
        emit fail(json.getString(QStringLiteral("error_msg")));
        return;
    }
    const QJsonArray results = json.getValue(QStringLiteral("trans_result")).toArray();
    const QString translation = results.isEmpty() ? QString() : results.first().toObject().value("dst").toString();
    emit finish(translation, ticket);
}

void TranslateService::onFail(int code, QString message)
{
    qDebug().noquote() << "TranslateService::onFail code : " + QString::number(code);
    emit fail(messageOf(message.toUtf8()));
}
