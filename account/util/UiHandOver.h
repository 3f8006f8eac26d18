#pragma once

#include <functional>

// Hands work to the application's (UI) thread, which alone writes the
// current user, the shelf caches and the settings cache. Work handed over
// before a job emits its signal runs before any queued slot of that signal.
class UiHandOver {
public:
    // Runs the work at once on the UI thread (or without an application);
    // otherwise queues it there.
    static void run(std::function<void()> work);
};
