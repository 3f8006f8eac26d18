/*
 * Checks header names and values and puts them on a Qt request. apply runs isName and value over
 * the whole map first, and touches the request only once every entry has passed.
 */
#include "app/foundation/http/HeaderField.h"

#include <QNetworkRequest>
#include <QVector>

#include <utility>

bool HeaderField::isName(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // The cast to char is reached only below 0x80, so it cannot fold a wider character onto an
        // allowed one.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || (u < 0x80 && QByteArrayLiteral("!#$%&'*+-.^_`|~").contains(char(u)));
        if (!ok) return false;
    }
    return true;
}

bool HeaderField::value(const QString& value, QByteArray* out) {
    const QByteArray utf8 = value.toUtf8();
    out->clear();
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r' || b == '\n' || b == 0) return false;
        // An é arrives as the bytes C3 A9 and leaves as %C3%A9; a literal % stays as it is.
        if (b >= 0x80)
            *out += '%' + QByteArray::number(b, 16).toUpper();
        else
            *out += ch;
    }
    return true;
}

bool HeaderField::apply(const QMap<QString, QString>& headers, QNetworkRequest* request) {
    QVector<std::pair<QByteArray, QByteArray>> checked;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        QByteArray bytes;
        if (!isName(it.key()) || !value(it.value(), &bytes)) return false;
        checked.append({it.key().toLatin1(), bytes});
    }
    for (const auto& header : checked) request->setRawHeader(header.first, header.second);
    return true;
}
