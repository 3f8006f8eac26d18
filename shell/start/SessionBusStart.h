#pragma once

// On X, the first window shown asks the accessibility bridge whether a screen
// reader listens, and the bridge first connects to the session's message bus,
// waiting on the UI thread while Qt's bus thread connects (8-14 ms here, where
// no bus runs and the library tries to launch one). Begun on a thread of its
// own before the application object is made, the connection is ready by the
// splash's show; the bridge then finds it made.
class SessionBusStart {
public:
    // Starts the connection once per process, on X only (other platforms'
    // windows never ask); later calls do nothing.
    static void begin();
    // Waits for the connection begun, if any: before the program ends.
    static void finish();
};
