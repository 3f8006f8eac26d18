#pragma once

#include <QString>

// The font database's first use lists every installed face through fontconfig
// and enters each into Qt's database: some 7.6 million instructions, which
// came with the main window's build on the UI thread. Begun once the
// application object exists, it runs beside the splash's picture and show.
// Right after the listing the same thread registers the faces the reading
// threads share (ReaderInitService::shareFaces; some 24 million instructions,
// most of them reading the faces' characters): before the main window or any
// reading thread makes a font of them, so none opens a face of its own from
// their files.
class FontDatabaseStart {
public:
    // Starts the listing and the sharing of the reading family's faces once
    // per process; later calls do nothing.
    static void begin(const QString& readingFamily);
    // Waits for the work begun, if any.
    static void finish();
};
