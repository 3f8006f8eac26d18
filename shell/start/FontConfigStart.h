#pragma once

// fontconfig reads its configuration (some forty files of XML) and its
// caches' index the first time anything asks it for a font: for this program
// some 28 million instructions inside the first font asked for, the splash's.
// Begun on a thread of its own before the application object is made, it runs
// beside the application object's making.
class FontConfigStart {
public:
    // Starts the set-up once per process; later calls do nothing.
    static void begin();
    // Waits for the set-up begun, if any: before the first font is asked for
    // (the first widget's), which would otherwise make fontconfig's
    // configuration a second time.
    static void finish();
};
