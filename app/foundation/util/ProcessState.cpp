#include "app/foundation/util/ProcessState.h"

#include <mutex>
#include <vector>

namespace {
struct Registry {
    std::mutex lock;
    std::vector<std::function<void()>> resets;
};

// Made on first use, so registrations from other files' static initializers
// find it whatever the order of initialization.
Registry& registry() {
    static Registry instance;
    return instance;
}
}  // namespace

void ProcessState::registerReset(std::function<void()> reset) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().resets.push_back(std::move(reset));
}

void ProcessState::resetAll() {
    std::vector<std::function<void()>> resets;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        resets = registry().resets;
    }
    for (const auto& reset : resets) reset();
}
