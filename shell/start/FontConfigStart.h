#pragma once

// fontconfig reads its configuration (some forty files of XML) and its
// caches' index the first time anything asks it for a font: for this program
// some 28 million instructions inside the font database's first use, which
// comes with the main window. Begun on a thread of its own before the
// application object is made, it runs beside the UI thread's own start (the
// application object, the splash) and is over by then.
class FontConfigStart {
public:
    // Starts the set-up once per process; later calls do nothing.
    static void begin();
    // Waits for the set-up begun, if any: before the font database's first
    // use, which would otherwise make fontconfig's configuration a second time.
    static void finish();
};
