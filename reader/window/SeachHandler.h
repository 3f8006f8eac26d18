#pragma once

#include <QObject>

#include <atomic>
#include <memory>

class SeachHitQueue;
class Stress;

// The pump of one search, on a thread of its own: it hands every hit that
// waits in the queue to the window, and reports the end once the scan has
// finished and the last hit is handed over.
class SeachHandler : public QObject {
    Q_OBJECT
public:
    SeachHandler(long long id, std::shared_ptr<SeachHitQueue> queue);

    void setOver();
    void setFinish();
    long long getId() const { return id; }
    void run();

signals:
    // The hit stays owned by the search's queue.
    void found(long long id, Stress* hit, int index);
    void finish(long long id, int count);

private:
    long long id;
    std::shared_ptr<SeachHitQueue> queue;
    std::atomic<bool> over{false};
    std::atomic<bool> finished{false};
};
