/*
 * Hands a text and its translation, both held by value, to the store's cache; without a store it
 * does nothing.
 */
#include "reader/window/marks/SaveStressCacheThread.h"

#include "reader/engine/api/StressService.h"

SaveStressCacheThread::SaveStressCacheThread(QString content, QString translation, StressService* store)
    : content(std::move(content)), translation(std::move(translation)), store(store)
{
}

void SaveStressCacheThread::run()
{
    if (store) store->saveStressCache(content, translation);
}
