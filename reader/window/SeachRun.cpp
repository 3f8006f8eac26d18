/*
 * Holds one search together: a scan and a pump, each on its own thread, joined by a shared queue;
 * stop() flags both before it waits for either.
 */
#include "reader/window/SeachRun.h"

#include "reader/window/SeachHandler.h"
#include "reader/window/SeachHitQueue.h"
#include "reader/window/SeachService.h"

#include <QThread>

SeachRun::SeachRun(long long id, const QString& text, std::string openMarkup, std::string closeMarkup,
                   AbstractReadService* readService, QMutex* readingMutex)
    : id(id), queue(std::make_shared<SeachHitQueue>()), handler(std::make_unique<SeachHandler>(id, queue))
{
    service = std::make_unique<SeachService>(std::move(openMarkup), std::move(closeMarkup), readService, readingMutex,
                                             handler.get(), queue);
    service->setTargetText(text);
    SeachHandler* pump = handler.get();
    SeachService* scan = service.get();
    pumpThread.reset(QThread::create([pump] { pump->run(); }));
    scanThread.reset(QThread::create([scan] { scan->run(); }));
}

// The wait has to end before the members are destroyed, because both threads run on raw pointers
// to handler and service.
SeachRun::~SeachRun() { stop(); }

void SeachRun::start()
{
    pumpThread->start();
    scanThread->start();
}

void SeachRun::stop()
{
    service->setOver();
    handler->setOver();
    scanThread->wait();
    pumpThread->wait();
}
