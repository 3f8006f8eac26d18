#pragma once

#include <functional>

// The one thread that measures text for every thread but the application's
// own. A toolkit font belongs to the thread that made it, so each parse thread
// measuring for itself built the font engines of every script and size it met
// again: a fontconfig match each, under the font database's one lock, which
// the window's painting then waited for. The application's thread measures
// for itself, with the engines it paints with.
class MeasuringThread {
public:
    // Runs the work on the measuring thread (started on first use) and
    // returns once it is done; on that thread itself, runs it at once.
    static void run(const std::function<void()>& work);
    // Starts the work there without waiting for it.
    static void post(std::function<void()> work);
};
