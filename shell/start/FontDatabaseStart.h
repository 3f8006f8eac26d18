#pragma once

// The font database's first use lists every installed face through fontconfig
// and enters each into Qt's database: some 7.6 million instructions, which
// came with the main window's build on the UI thread. Begun once the
// application object exists, it runs beside the splash's picture and show.
class FontDatabaseStart {
public:
    // Starts the listing once per process; later calls do nothing.
    static void begin();
    // Waits for the listing begun, if any.
    static void finish();
};
