#pragma once

#include <QString>

// Where book files travel, read from the application settings like
// NetworkSettings: the cloud store's upload host and the resource host that
// serves stored files. Read on first use. Unset values are empty: an upload
// or a download then fails with a message instead of going anywhere. No key
// of the store is among them: the API server issues each upload its token.
class CloudSettings {
public:
    static const QString UploadHostKey;
    static const QString ResourceBaseUrlKey;

    static QString uploadHost();
    // Ends in "/" when set.
    static QString resourceBaseUrl();

    // True for an https address, or plain http to this machine's loopback.
    static bool isSecureAddress(const QString& url);

    // Removes the store's key pair and bucket that an earlier version kept
    // in the settings: a secret no client may hold.
    static void forgetKeyPair();

    static void reload();
    // Read again at their next use: for a writer that may come before any
    // reader, so that they are read once.
    static void forget();
};
