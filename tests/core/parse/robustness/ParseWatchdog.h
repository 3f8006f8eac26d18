#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Watches one armed step at a time from a thread of its own. A step that
// outlives its time bound fails the current test and is cancelled; one that
// does not end even then stops the program: a hang shows up as a failure,
// never as a test run that does not end.
class ParseWatchdog {
public:
    ParseWatchdog(std::chrono::seconds bound, std::chrono::seconds cancelGrace)
        : bound(bound), cancelGrace(cancelGrace), thread([this] { watch(); })
    {
    }
    ~ParseWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    ParseWatchdog(const ParseWatchdog&) = delete;
    ParseWatchdog& operator=(const ParseWatchdog&) = delete;

    // Starts the clock for a step; cancel is called if it runs out.
    void arm(std::string label, std::function<void()> cancel)
    {
        std::lock_guard<std::mutex> lock(mutex);
        armedLabel = std::move(label);
        onTimeout = std::move(cancel);
        deadline = std::chrono::steady_clock::now() + bound;
        armed = true;
        ++generation;
        changed.notify_all();
    }

    void disarm()
    {
        std::lock_guard<std::mutex> lock(mutex);
        armed = false;
        onTimeout = nullptr;
        changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (!armed) {
                changed.wait(lock);
                continue;
            }
            const unsigned long watched = generation;
            if (changed.wait_until(lock, deadline, [&] { return stopping || !armed || generation != watched; })) {
                continue;
            }
            ADD_FAILURE() << armedLabel << " took longer than " << bound.count() << " s";
            if (onTimeout) {
                onTimeout();
            }
            if (!changed.wait_for(lock, cancelGrace, [&] { return stopping || !armed || generation != watched; })) {
                std::fprintf(stderr, "%s does not end after a cancel: stopping the test program\n", armedLabel.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds bound;
    const std::chrono::seconds cancelGrace;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool armed = false;
    unsigned long generation = 0;
    std::string armedLabel;
    std::function<void()> onTimeout;
    std::chrono::steady_clock::time_point deadline;
    std::thread thread;
};
