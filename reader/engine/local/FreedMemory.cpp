#include "reader/engine/local/FreedMemory.h"

#include "app/foundation/system/FontService.h"
#include "core/foundation/text/Hyphenation.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void FreedMemory::limitWhatIsKept()
{
#if defined(__GLIBC__)
    // Fixed, the thresholds no longer follow the largest block freed so far,
    // which let each pool keep many megabytes at its end.
    mallopt(M_MMAP_THRESHOLD, MaxPooledBlock);
    mallopt(M_TRIM_THRESHOLD, KeptAtTop);
    mallopt(M_ARENA_MAX, MaxPools);
#endif
}

void FreedMemory::giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    Hyphenation::handBackTables();
    FontService::handBackSharedFaces();
}
