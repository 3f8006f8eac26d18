/*
 * Passes ownership of each hit from waiting to ready to taken under one mutex, while take() gives
 * out plain pointers that stay valid until the queue is destroyed.
 */
#include "reader/window/search/SeachHitQueue.h"

#include "reader/engine/api/Stress.h"

#include <QMutexLocker>

SeachHitQueue::SeachHitQueue() = default;

// Defined where Stress is complete, which deleting through unique_ptr needs.
SeachHitQueue::~SeachHitQueue() = default;

void SeachHitQueue::push(std::unique_ptr<Stress> hit)
{
    QMutexLocker locker(&mutex);
    waiting.push_back(std::move(hit));
    changed.wakeAll();
}

std::size_t SeachHitQueue::handOver()
{
    QMutexLocker locker(&mutex);
    const std::size_t count = waiting.size();
    for (std::unique_ptr<Stress>& hit : waiting) {
        ready.push_back(std::move(hit));
    }
    waiting.clear();
    return count;
}

std::vector<Stress*> SeachHitQueue::take()
{
    QMutexLocker locker(&mutex);
    std::vector<Stress*> hits;
    hits.reserve(ready.size());
    for (std::unique_ptr<Stress>& hit : ready) {
        hits.push_back(hit.get());
        taken.push_back(std::move(hit));
    }
    ready.clear();
    return hits;
}

void SeachHitQueue::wait(int ms)
{
    QMutexLocker locker(&mutex);
    // Checked under the lock that push() takes, so a hit pushed before this call is not slept on.
    if (waiting.empty()) {
        changed.wait(&mutex, static_cast<unsigned long>(ms));
    }
}

void SeachHitQueue::wake()
{
    QMutexLocker locker(&mutex);
    changed.wakeAll();
}
