#pragma once

#include "app/foundation/http/Parameter.h"
#include "app/foundation/http/TransferLimits.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class DataEncryptionService;

// Everything one request is: what BusinessService's run overloads build from
// their arguments, and what a request builder of a client fills directly
// before handing it to BusinessService::send or ::download.
//
// Header names must be HTTP tokens and values free of CR, LF and NUL
// (HeaderField); a request with another header is refused before anything is
// sent.
struct HttpRequest {
    // "POST" with the body below, or "GET" (downloads) without one.
    QByteArray method = QByteArrayLiteral("POST");
    // The full address; only http and https are sent.
    QString url;
    // Raw headers in name order; a signer adds its own just before sending.
    // A request with a "token" header goes only where SecretRoute allows.
    QMap<QString, QString> headers;
    // Body kind, which sets the content headers (Parameter's constants).
    ParameterType type = -1;
    // The finished body text, sent as UTF-8.
    QString body;
    // Signs the finished body just before sending, or null. Not owned: it must
    // outlive the request (signers are stateless and live for the program).
    DataEncryptionService* signer = nullptr;
    TransferLimits limits = TransferLimits::api();
    // The body carries a secret (a token or key as a form field): like a
    // "token" header, it goes only where SecretRoute allows.
    bool carriesSecret = false;
};
