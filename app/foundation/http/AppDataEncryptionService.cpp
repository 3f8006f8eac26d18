/*
 * Adds an MD5 signature of the body to a request's headers.
 */
#include "app/foundation/http/AppDataEncryptionService.h"

#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/Parameter.h"

#include <QCryptographicHash>

void AppDataEncryptionService::encrypt(Parameter* parameter) {
    if (!parameter->headers) return;
    // A missing body is signed as empty text, leaving the signing string twice in a row; with
    // signing string k, the body {} is hashed as k{}k.
    const QString body = parameter->body ? *parameter->body : QString();
    parameter->headers->insert(QStringLiteral("sign"), sign(body, NetworkSettings::signingString()));
}

QString AppDataEncryptionService::sign(const QString& body, const QString& signingString) {
    const QByteArray text = (signingString + body + signingString).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}
