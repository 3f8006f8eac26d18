#pragma once

#include <atomic>

// A count raised very often from any thread and read rarely: each thread
// counts in a slot of its own, so threads never write one shared cache line,
// and a read sums the slots and what finished threads counted. Meant for
// counters that live as long as the process, such as static members: its
// bookkeeping is never destroyed, so objects counted while the program exits
// are still counted safely.
class ThreadCounter {
public:
    constexpr ThreadCounter() = default;
    ThreadCounter(const ThreadCounter&) = delete;
    ThreadCounter& operator=(const ThreadCounter&) = delete;

    void increment();
    int load() const;
    operator int() const { return load(); }

private:
    friend class ThreadCounterSlots;
    struct State;

    // Made on first use, so counting works from any static initialiser too.
    State& getState() const;

    mutable std::atomic<State*> state{nullptr};
};
