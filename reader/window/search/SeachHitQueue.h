#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <deque>
#include <memory>
#include <vector>

class Stress;

// The hits of one search, between its scan, its pump and the window: the scan
// appends, the pump makes every waiting hit ready at once, the window takes
// the ready ones, all under the queue's lock, so a hit is complete before
// another thread reads it. Taken hits stay here: they live exactly as long as
// the search that found them. One queue per search, never reused.
class SeachHitQueue {
public:
    SeachHitQueue();
    ~SeachHitQueue();

    void push(std::unique_ptr<Stress> hit);
    // Makes the waiting hits ready; how many.
    std::size_t handOver();
    // The ready hits, in the order found, from now on held as taken.
    std::vector<Stress*> take();
    // Returns when a hit waits or wake() was called, or after ms milliseconds.
    void wait(int ms);
    void wake();

private:
    QMutex mutex;
    QWaitCondition changed;
    std::deque<std::unique_ptr<Stress>> waiting;
    std::deque<std::unique_ptr<Stress>> ready;
    std::vector<std::unique_ptr<Stress>> taken;
};
