/*
 * Writes its own copy of a mark and emits success when the store accepts it; otherwise it stays
 * silent.
 */
#include "reader/window/marks/SaveStressThread.h"

#include "reader/engine/api/StressService.h"

SaveStressThread::SaveStressThread(const Stress& stress, StressService* store) : stress(stress), store(store) {}

void SaveStressThread::run()
{
    if (store && store->saveStressToLocal(&stress)) {
        emit success();
    }
}
