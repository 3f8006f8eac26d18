#pragma once

#include <QString>

// The request layer's settings, read in this one place: the API server's base
// address, the signing string shared with it, and the time a transfer may go
// without progress. None of them is ever logged.
class NetworkSettings {
public:
    static constexpr int DefaultTimeoutSeconds = 30;

    static QString apiBaseUrl();
    static QString signingString();
    static int transferTimeoutMs();
    // The operating-system name sent as "terminal".
    static QString terminalName();

    // Re-reads the values; called at start-up once the settings exist.
    static void reload();
};
