#pragma once

#include <QString>

// The request layer's settings, read in this one place from the application
// settings: the API server's base address, the signing string shared with it,
// and the time a transfer may go without progress. Read once on first use;
// none of them is ever logged.
class NetworkSettings {
public:
    static const QString ApiBaseUrlKey;
    static const QString SigningStringKey;
    static const QString TimeoutSecondsKey;
    static constexpr int DefaultTimeoutSeconds = 30;

    static QString apiBaseUrl();
    static QString signingString();
    static int transferTimeoutMs();

    // Reads the settings again (after start-up has created and filled them).
    static void reload();
};
