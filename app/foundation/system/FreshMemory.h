#pragma once

// Memory the process has not used yet. On some virtual machines the first use
// of each page by the process costs several microseconds, even a page the
// kernel has already mapped, on whichever thread comes first; a thread that
// makes pages the process's own ahead of time takes that cost off the thread
// that will use them.
class FreshMemory {
public:
    // Maps the whole pages of [from, to) in one call, without a fault per
    // page, and writes nothing; false where the kernel cannot. Pages shared
    // with other memory at the edges are left to their first use.
    static bool map(unsigned char* from, unsigned char* to);
    // Maps [from, to), then reads a byte of each page, its first use (where
    // the kernel cannot map them, writes each such byte as it stands).
    static void makeOwn(unsigned char* from, unsigned char* to);
};
