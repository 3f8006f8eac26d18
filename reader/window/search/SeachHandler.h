#pragma once

#include <QObject>

#include <atomic>
#include <memory>

class SeachHitQueue;

// The pump of one search, on a thread of its own: it makes every hit that
// waits in the queue ready for the window and tells it so, and reports the
// end once the scan has finished and the last hit is ready.
class SeachHandler : public QObject {
    Q_OBJECT
public:
    SeachHandler(long long id, std::shared_ptr<SeachHitQueue> queue);

    void setOver();
    void setFinish();
    long long getId() const { return id; }
    void run();

signals:
    // Hits are ready in the search's queue.
    void found(long long id);
    void finish(long long id, int count);

private:
    long long id;
    std::shared_ptr<SeachHitQueue> queue;
    std::atomic<bool> over{false};
    std::atomic<bool> finished{false};
};
