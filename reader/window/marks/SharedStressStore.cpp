/*
 * Takes ownership of the very store it already points at, so the pointer handed out by get stays
 * the same.
 */
#include "reader/window/marks/SharedStressStore.h"

#include "reader/engine/api/StressService.h"

void SharedStressStore::adopt(std::unique_ptr<StressService> taken)
{
    if (taken && taken.get() == store) {
        owned = std::move(taken);
    }
}
