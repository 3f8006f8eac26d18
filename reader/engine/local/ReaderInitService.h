#pragma once

// The two start-up calls that main makes before the main window exists.
class ReaderInitService {
public:
    // Installs the Qt logger and then the Qt file system as the reading core's
    // hooks; every later use of the core relies on them.
    static void initReaderObject();
    // Builds the five reading themes once.
    static void initTheme();
};
