/*
 * Emits finish even without a store, then with an empty text, so the ticket still gets its answer.
 */
#include "reader/window/marks/StressCacheLoadThread.h"

#include "reader/engine/api/StressService.h"

StressCacheLoadThread::StressCacheLoadThread(QString content, int ticket, StressService* store)
    : content(std::move(content)), ticket(ticket), store(store)
{
}

void StressCacheLoadThread::run()
{
    emit finish(store ? store->loadStressCacheBycontent(content) : QString(), ticket);
}
