#pragma once

#include <functional>
#include <mutex>

// What a parse run hands its host with the reader's first page when the rest
// of its work waits for that page: the run's later parse threads stay idle
// while the host keeps it, so that the page's preparation and paint get the
// processor. The host lets it go once the page is painted, or once it will not
// be: by release(), or by destroying it (a closed window lets go of it with
// its other state). The run never depends on it to end: it lets its threads go
// itself when nothing is left to hold them for. Thread-safe.
class FirstPageHold {
public:
    explicit FirstPageHold(std::function<void()> onRelease) : onRelease(std::move(onRelease)) {}
    ~FirstPageHold() { release(); }
    FirstPageHold(const FirstPageHold&) = delete;
    FirstPageHold& operator=(const FirstPageHold&) = delete;

    // Lets the run's waiting work go on; later calls do nothing.
    void release()
    {
        std::function<void()> run;
        {
            std::lock_guard<std::mutex> lock(mutex);
            run = std::move(onRelease);
            onRelease = nullptr;
        }
        if (run) {
            run();
        }
    }

private:
    std::mutex mutex;
    std::function<void()> onRelease;
};
