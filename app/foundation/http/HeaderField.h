#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class QNetworkRequest;

// The one check every header passes before it is sent, so that no name or
// value, whoever supplied it, can end a header line and start another.
class HeaderField {
public:
    // An RFC 7230 token: one or more of A-Z a-z 0-9 !#$%&'*+-.^_`|~.
    static bool isName(const QString& name);
    // False for a value holding CR, LF or NUL; otherwise true with the bytes to
    // send in out: ASCII as is, every other UTF-8 byte percent-encoded.
    static bool value(const QString& value, QByteArray* out);
    // Sets every entry on the request, in name order; false (and nothing set)
    // when any name or value fails the checks.
    static bool apply(const QMap<QString, QString>& headers, QNetworkRequest* request);
};
