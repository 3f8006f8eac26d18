#pragma once

#include <QString>
#include <QtGlobal>

// The request layer's settings, read in this one place from the application
// settings: the API server's base address, the signing string shared with it,
// and the bounds of a transfer (TransferLimits). Read once on first use; none
// of them is ever logged. Unset or non-positive values give the defaults.
class NetworkSettings {
public:
    static const QString ApiBaseUrlKey;
    static const QString SigningStringKey;
    // Time a transfer may go without progress.
    static const QString TimeoutSecondsKey;
    // Time a whole API call, or a whole download, may take.
    static const QString ApiDeadlineSecondsKey;
    static const QString DownloadDeadlineSecondsKey;
    // Largest API reply body (KiB), largest reply of a list endpoint, whose
    // size grows with the library (MiB), and largest download of unknown size (MiB).
    static const QString ApiReplyLimitKiBKey;
    static const QString ApiListReplyLimitMiBKey;
    static const QString DownloadLimitMiBKey;

    static constexpr int DefaultTimeoutSeconds = 30;
    static constexpr int DefaultApiDeadlineSeconds = 60;
    static constexpr int DefaultDownloadDeadlineSeconds = 30 * 60;
    static constexpr int DefaultApiReplyLimitKiB = 4 * 1024;
    // A book of the book-list sync takes about 270 bytes, 600 with long names
    // and escaped text: room for 100,000 books.
    static constexpr int DefaultApiListReplyLimitMiB = 64;
    static constexpr int DefaultDownloadLimitMiB = 2 * 1024;

    static QString apiBaseUrl();
    static QString signingString();
    static int transferTimeoutMs();
    static int apiDeadlineMs();
    static int downloadDeadlineMs();
    static qint64 apiReplyLimitBytes();
    static qint64 apiListReplyLimitBytes();
    static qint64 downloadLimitBytes();

    // Reads the settings again (after start-up has created and filled them).
    static void reload();
    // Read again at their next use: for a writer that may come before any
    // reader, so that they are read once.
    static void forget();
};
