#pragma once

#include <functional>
#include <mutex>
#include <thread>

// One piece of start-up work run once per process on a thread of its own,
// begun early in the start (most before the application object is made).
// Joined by finish(), or at the process's exit by a program that never
// reached it.
class EarlyThread {
public:
    ~EarlyThread();
    // Starts the work the first time; later calls do nothing.
    void begin(const std::function<void()>& work);
    // Waits for the work begun, if any.
    void finish();

private:
    std::mutex lock;
    std::thread thread;
    bool begun = false;
};
