/*
 * Passes search hits from the scanning thread to the pump under one mutex and owns them until the
 * queue itself is destroyed.
 */
#include "reader/window/SeachHitQueue.h"

#include "reader/engine/api/Stress.h"

#include <QMutexLocker>

SeachHitQueue::SeachHitQueue() = default;

SeachHitQueue::~SeachHitQueue() = default;

void SeachHitQueue::push(std::unique_ptr<Stress> hit)
{
    QMutexLocker locker(&mutex);
    waiting.push_back(std::move(hit));
    changed.wakeAll();
}

std::vector<Stress*> SeachHitQueue::handOver()
{
    QMutexLocker locker(&mutex);
    std::vector<Stress*> hits;
    hits.reserve(waiting.size());
    for (std::unique_ptr<Stress>& hit : waiting) {
        hits.push_back(hit.get());
        // Moving the unique_ptr leaves the Stress at its address, so the raw pointer just taken
        // stays valid.
        handed.push_back(std::move(hit));
    }
    waiting.clear();
    return hits;
}

void SeachHitQueue::wait(int ms)
{
    QMutexLocker locker(&mutex);
    // Checked under the lock, so a hit pushed earlier is not slept through.
    if (waiting.empty()) {
        changed.wait(&mutex, static_cast<unsigned long>(ms));
    }
}

void SeachHitQueue::wake()
{
    QMutexLocker locker(&mutex);
    changed.wakeAll();
}
