#pragma once

// The accessibility bridge, made by the first window's show (the splash's),
// asks for the session bus, and on the UI thread that waits for D-Bus's own
// thread to start, load libdbus and try the bus: some 2-4 ms before the
// splash is on screen. Asked for first on a thread of its own while the
// splash is made, the bus is looked for once, and the bridge finds the
// connection (or its absence) ready. The bridge still talks to the bus as
// before: a user of assistive technology loses nothing.
class SessionBusStart {
public:
    // After the application object is made and SessionBusCheck has begun: the
    // look goes where the check pointed. Later calls do nothing.
    static void begin();
    // Waits for the look begun, if any: before SessionBusCheck::end(), which
    // changes the environment the look reads.
    static void finish();
};
