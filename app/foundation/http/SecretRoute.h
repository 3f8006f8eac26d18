#pragma once

#include <QMap>
#include <QString>

class QUrl;

// Where a request that carries a secret (the sign-in token, an application
// key) may go: over https anywhere, over plain http only to this machine.
// Every transport of the request layer asks it before anything is sent, so no
// request builder can send a token elsewhere.
class SecretRoute {
public:
    static bool isSecure(const QUrl& address);
    // A "token" header, in any case of its name.
    static bool hasToken(const QMap<QString, QString>& headers);
    // What a request that may not go reports instead: a transport failure of
    // refusedCode (1003) with refusedText, in the layer's failure format.
    static QString refusedMessage();
    // The same as a business listener's onFail receives it, for the builder
    // that refuses before the layer (the account requests: a password rides
    // in their body).
    static int refusedCode();
    static QString refusedText();
};
