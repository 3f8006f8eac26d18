/*
 * Judges from the address and the header names alone whether a secret may travel, and builds both
 * forms of the refusal from one code and one text.
 */
#include "app/foundation/http/SecretRoute.h"

#include "app/foundation/http/FailureCode.h"
#include "app/foundation/http/HttpErrorMessage.h"

#include <QHostAddress>
#include <QUrl>

bool SecretRoute::isSecure(const QUrl& address) {
    if (!address.isValid() || address.host().isEmpty()) return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http")
           && (QHostAddress(address.host()).isLoopback() || address.host().toLower() == QLatin1String("localhost"));
}

bool SecretRoute::hasToken(const QMap<QString, QString>& headers) {
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (it.key().compare(QLatin1String("token"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString SecretRoute::refusedMessage() { return HttpErrorMessage::makeJsonMessage(refusedCode(), refusedText()); }

int SecretRoute::refusedCode() { return codeOf(FailureCode::Transport); }

QString SecretRoute::refusedText() { return QStringLiteral("服务器地址不安全, 请求未发送 !!"); }
