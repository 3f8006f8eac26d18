#pragma once

// The core's own book handlers: EpubService for EPUB books and TxtService for
// TXT books. install() registers them with BookStructService for every book
// type that has no factory yet; the full BookDataService calls it, so a host
// needs no set-up step and a factory it registered itself is kept.
class DefaultBookHandlers {
public:
    static void install();
};
