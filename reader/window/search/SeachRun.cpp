/*
 * Ties one scan and one pump to a shared queue and controls their threads. The scan gets the
 * handler too, so that both sides work on the same search.
 */
#include "reader/window/search/SeachRun.h"

#include "reader/window/search/SeachHandler.h"
#include "reader/window/search/SeachHitQueue.h"
#include "reader/window/search/SeachService.h"


SeachRun::SeachRun(long long id, const QString& text, std::string openMarkup, std::string closeMarkup,
                   AbstractReadService* readService)
    : id(id), queue(std::make_shared<SeachHitQueue>()), handler(std::make_unique<SeachHandler>(id, queue))
{
    service = std::make_unique<SeachService>(std::move(openMarkup), std::move(closeMarkup), readService, handler.get(),
                                             queue);
    service->setTargetText(text);
}

SeachRun::~SeachRun() { stop(); }

std::vector<Stress*> SeachRun::takeHits() { return queue->take(); }

void SeachRun::start()
{
    // The threads hold plain pointers to members, so they must be joined before those go; the
    // destructor's stop() sees to it.
    pumpThread = std::thread([pump = handler.get()] { pump->run(); });
    scanThread = std::thread([scan = service.get()] { scan->run(); });
}

void SeachRun::stop()
{
    // Both are told to end before either join. joinable() lets stop() run twice or before start().
    service->setOver();
    handler->setOver();
    if (scanThread.joinable()) scanThread.join();
    if (pumpThread.joinable()) pumpThread.join();
}
