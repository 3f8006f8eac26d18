/*
 * Loops on the pump thread, turning queued hits into signals; setOver() and setFinish() set their
 * flag before waking it.
 */
#include "reader/window/search/SeachHandler.h"

#include "reader/window/search/SeachHitQueue.h"

SeachHandler::SeachHandler(long long id, std::shared_ptr<SeachHitQueue> queue) : id(id), queue(std::move(queue)) {}

void SeachHandler::setOver()
{
    over = true;
    queue->wake();
}

void SeachHandler::setFinish()
{
    finished = true;
    queue->wake();
}

void SeachHandler::run()
{
    int count = 0;
    while (!over) {
        // Read before the hand-over: a finish seen here has every hit queued.
        const bool done = finished;
        if (const int ready = static_cast<int>(queue->handOver())) {
            count += ready;
            emit found(id);
        }
        if (done) {
            emit finish(id, count);
            return;
        }
        // A wake that lands after the flag checks but before this wait is lost; the timeout limits
        // the delay to about 100 ms.
        queue->wait(100);
    }
}
