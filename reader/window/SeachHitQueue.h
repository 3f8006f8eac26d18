#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <deque>
#include <memory>
#include <vector>

class Stress;

// The hits of one search, between its scan and its pump: the scan appends,
// the pump hands every waiting hit over at once. Handed hits stay here, so
// they live exactly as long as the search that found them, whoever still
// holds a pointer in a queued signal. One queue per search, never reused.
class SeachHitQueue {
public:
    SeachHitQueue();
    ~SeachHitQueue();

    void push(std::unique_ptr<Stress> hit);
    // The waiting hits, in the order found, from now on held as handed.
    std::vector<Stress*> handOver();
    // Returns when a hit waits or wake() was called, or after ms milliseconds.
    void wait(int ms);
    void wake();

private:
    QMutex mutex;
    QWaitCondition changed;
    std::deque<std::unique_ptr<Stress>> waiting;
    std::vector<std::unique_ptr<Stress>> handed;
};
