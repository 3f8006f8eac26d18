#pragma once

#include <cstddef>

// The UI thread's allocation pool grows to some four megabytes of live
// objects (widgets, styles, fonts, the shelf and the reading window) before
// the first page is painted, each fresh page of it faulted in by the UI
// thread at its first use: on some machines several microseconds a page,
// even after the kernel has mapped it. Begun on a thread of its own before
// the application object is made, the pool's first megabytes are made the
// process's own there and handed back to the pool, free, for the UI thread's
// allocations to reuse.
class HeapStart {
public:
    // On the UI thread, first thing in the process (its pool is the one
    // prepared); once per process, later calls do nothing.
    static void begin();

    static constexpr std::size_t Bytes = std::size_t(4) << 20;
};
