#pragma once

#include <condition_variable>
#include <mutex>

// Holds a block-0 run's later segments until the reader's first page is up:
// opened by the host letting go of its FirstPageHold or by the run itself.
// Shared with the hold, which may outlive the run. Once open, it stays open.
class SegmentGate {
public:
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            opened = true;
        }
        changed.notify_all();
    }
    // Returns once the gate is open.
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return opened; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};
