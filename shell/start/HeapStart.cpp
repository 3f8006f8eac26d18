#include "shell/start/HeapStart.h"

#include "app/foundation/system/FreshMemory.h"
#include "reader/engine/local/FreedMemory.h"
#include "shell/start/EarlyThread.h"

#include <cstdlib>

namespace {

EarlyThread& preparing() {
    static EarlyThread thread;
    return thread;
}

}  // namespace

void HeapStart::begin() {
    static bool begun = false;
    if (begun) return;
    begun = true;
    // The pool's own thresholds, set now: a block this large then comes from
    // the pool, not from a mapping of its own that its free would unmap.
    FreedMemory::limitWhatIsKept();
    auto* block = static_cast<unsigned char*>(std::malloc(Bytes));
    if (!block) return;
    // Held for good: a freed block at the pool's end would be trimmed back to
    // the system at once; with this after it, it stays among the pool's free
    // memory.
    static void* const after = std::malloc(1);
    (void)after;
    preparing().begin([block] {
        FreshMemory::makeOwn(block, block + Bytes);
        std::free(block);
    });
}
