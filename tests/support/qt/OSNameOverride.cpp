/*
 * Saves the static override, replaces it and puts it back, so nested objects must end in reverse
 * order.
 */
#include "tests/support/qt/OSNameOverride.h"

#include "app/foundation/system/SystemService.h"

OSNameOverride::OSNameOverride(const QString& osName) : previous(SystemService::osNameOverride) {
    SystemService::osNameOverride = osName;
}

OSNameOverride::~OSNameOverride() {
    SystemService::osNameOverride = previous;
}
