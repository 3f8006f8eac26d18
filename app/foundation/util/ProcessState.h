#pragma once

#include <functional>

// Process-wide state that lives for the whole run (the reading themes, the
// font lists, the signed-in user, caches) registers here how to return to its
// starting state, so the tests can start every case from the same state in
// one process. The application itself never resets.
class ProcessState {
public:
    // Adds a reset; resetAll() runs them in the order they were registered.
    // Registering from a namespace-scope initializer is safe.
    static void registerReset(std::function<void()> reset);
    // Runs every registered reset, on the calling thread, while no other
    // thread uses the state.
    static void resetAll();
};
