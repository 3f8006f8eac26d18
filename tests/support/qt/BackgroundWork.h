#pragma once

// The application's work off the UI thread that a case waits for before it
// checks or ends: the API requests and uploads, and the jobs on Qt's global
// pool (imports, guest-book adds, font set-up). Downloads and the reading
// windows' own pools are waited for by their owners.
class BackgroundWork {
public:
    // Waits until both pools are idle; false if msecs (-1: no limit) passed first.
    static bool waitForDone(int msecs = -1);
};
