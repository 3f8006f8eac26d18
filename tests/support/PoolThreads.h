#pragma once

class ParseThreadPool;

// Threads waiting in a parse pool, as after earlier opens of books.
class PoolThreads {
public:
    // Makes count threads of the pool run at once and end, so that at least
    // count wait in it afterwards; false when the pool could not give them
    // all.
    static bool keepWaiting(ParseThreadPool& pool, int count);
};
