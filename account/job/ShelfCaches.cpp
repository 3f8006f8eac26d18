/*
 * Defines clear with an empty body, so a call changes no state.
 */
#include "account/job/ShelfCaches.h"

void ShelfCaches::clear() {}
