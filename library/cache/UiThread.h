#pragma once

// The shelf and category caches change on the UI thread only (the thread of
// the application object); other threads read into a detached LibraryData
// that the UI thread installs.
class UiThread {
public:
    // True on the UI thread, or while no application object exists (nothing
    // else runs then). Elsewhere it reports the operation as a critical
    // message, asserts in debug builds and returns false: the caller leaves
    // the caches alone rather than race the UI thread.
    static bool check(const char* operation);
};
