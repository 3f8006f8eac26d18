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
    // buffer anew would slow a parse that reads many), a pool keeps at
    // most KeptAtTop of freed memory at its end, and there are at most
    // MaxPools pools. Each pool keeps its end and its partly used pages for
    // good (trimming gives back only whole free pages inside a pool, not a
    // thread pool's end), and the allocator would make one for every thread
    // that ever ran at once: parse, picture, font and Qt's own threads made
    // some seventeen, megabytes held after the threads were gone.
    static void limitWhatIsKept();
    // Returns the freed memory of every pool to the system; its pages are
    // made again on their next use. Nothing where the allocator cannot.
    // With it go the pages of the program's hyphenation tables the layout
    // read (Hyphenation::handBackTables), no line breaks until the next one,
    // and those of the shared faces' files (FontService::handBackSharedFaces).
    static void giveBack();

    static constexpr int MaxPooledBlock = 32 << 20;
    static constexpr int KeptAtTop = 1 << 20;
    // The UI thread's pool and three shared by the rest, which allocate
    // mostly while a book is parsed and then in short turns of their own.
    static constexpr int MaxPools = 4;
};
