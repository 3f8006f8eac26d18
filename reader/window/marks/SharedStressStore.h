#pragma once

#include <memory>

class StressService;

// The book's mark store as the note jobs hold it. While the window is open
// the reading objects own the store and this only points at it; when the
// window closes it takes the store over, so the store lives on until the last
// job holding it (a fetch or push still waiting for its answer, the closing
// push) has ended. Shared through std::shared_ptr.
class SharedStressStore {
public:
    explicit SharedStressStore(StressService* borrowed) : store(borrowed) {}

    StressService* get() const { return store; }
    // The store the reading objects hand over (the one pointed at, or null).
    void adopt(std::unique_ptr<StressService> taken);

private:
    StressService* const store;
    std::unique_ptr<StressService> owned;
};
