#pragma once

#include <QString>

// Where book files travel, read from the application settings like
// NetworkSettings: the cloud-storage kit's key pair, bucket and upload host,
// and the resource host that serves stored files. Read on first use; none of
// them is ever logged or shown. Unset values are empty: an upload or a
// download then fails with a message instead of going anywhere.
class CloudSettings {
public:
    static const QString AccessKeyKey;
    static const QString SecretKeyKey;
    static const QString BucketKey;
    static const QString UploadHostKey;
    static const QString ResourceBaseUrlKey;

    static QString accessKey();
    static QString secretKey();
    static QString bucket();
    static QString uploadHost();
    // Ends in "/" when set.
    static QString resourceBaseUrl();

    // True for an https address, or plain http to this machine's loopback.
    static bool isSecureAddress(const QString& url);

    // Stores the key pair and bucket of a kit key file (lines
    // "CloudAccessKey=…", "CloudSecretKey=…", "CloudBucket=…", as a server
    // hands them out) in the application settings and reads them again. False,
    // with nothing stored, when the file cannot be read or lacks one of them.
    static bool adoptKeyFile(const QString& path);

    static void reload();
};
