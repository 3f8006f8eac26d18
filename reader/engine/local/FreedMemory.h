#pragma once

// Memory the process has freed but the allocator still holds. A whole-book
// parse on several threads, a picture decoded at its full size before it is
// scaled, the pictures and paragraphs of pages turned past, or a book closed
// frees far more than the reading goes on to use;
// left to itself the allocator keeps such memory in its per-thread pools,
// where the reading process would go on holding it.
class FreedMemory {
public:
    // For the whole process, once, before the reading begins: blocks up to
    // MaxPooledBlock come from the pools (asking the system for each large
    // buffer anew would slow a parse that reads many), and a pool keeps at
    // most KeptAtTop of freed memory at its end.
    static void limitWhatIsKept();
    // Returns the freed memory of every pool to the system; its pages are
    // made again on their next use. Nothing where the allocator cannot.
    static void giveBack();

    static constexpr int MaxPooledBlock = 32 << 20;
    static constexpr int KeptAtTop = 1 << 20;
};
