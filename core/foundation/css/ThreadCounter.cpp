#include "core/foundation/css/ThreadCounter.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// One thread's count for one counter, alone on its cache line.
struct alignas(64) Slot {
    std::atomic<int> value{0};
};

} // namespace

struct ThreadCounter::State {
    std::mutex mutex;
    std::vector<Slot*> live;
    // Counts of threads that ended, and of increments made while a thread's
    // slots were already gone (at its very end).
    std::atomic<int> finished{0};
};

// The slots of one thread, one per counter it has raised; their counts are
// handed to the counters when the thread ends.
class ThreadCounterSlots {
public:
    ThreadCounterSlots();
    ThreadCounterSlots(const ThreadCounterSlots&) = delete;
    ThreadCounterSlots& operator=(const ThreadCounterSlots&) = delete;
    ~ThreadCounterSlots();

    std::atomic<int>& slotOf(ThreadCounter::State& state);

private:
    std::vector<std::pair<ThreadCounter::State*, std::unique_ptr<Slot>>> slots;
};

namespace {

enum SlotsLife { NotMade, Alive, Gone };
// Trivial, so it can still be read after the thread's slots were destroyed.
thread_local SlotsLife slotsLife = NotMade;
thread_local ThreadCounterSlots threadSlots;

} // namespace

ThreadCounterSlots::ThreadCounterSlots()
{
    slotsLife = Alive;
}

ThreadCounterSlots::~ThreadCounterSlots()
{
    slotsLife = Gone;
    for (auto& [state, slot] : slots) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished.fetch_add(slot->value.load(std::memory_order_relaxed), std::memory_order_relaxed);
        state->live.erase(std::remove(state->live.begin(), state->live.end(), slot.get()), state->live.end());
    }
}

std::atomic<int>& ThreadCounterSlots::slotOf(ThreadCounter::State& state)
{
    for (auto& [owner, slot] : slots) {
        if (owner == &state) {
            return slot->value;
        }
    }
    slots.emplace_back(&state, std::make_unique<Slot>());
    Slot* slot = slots.back().second.get();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.live.push_back(slot);
    return slot->value;
}

// Deliberately never freed: counted objects may still be destroyed after the
// counter itself during exit.
ThreadCounter::State& ThreadCounter::getState() const
{
    State* current = state.load(std::memory_order_acquire);
    if (current == nullptr) {
        auto made = std::make_unique<State>();
        if (state.compare_exchange_strong(current, made.get(), std::memory_order_acq_rel)) {
            current = made.release();
        }
    }
    return *current;
}

void ThreadCounter::increment()
{
    // The slots of the two counters this thread raised last (a style's
    // construction and destruction counters alternate), by their state, which
    // is never freed; trivial, so they stay readable after the slots are gone.
    struct Recent {
        const State* state;
        std::atomic<int>* slot;
    };
    thread_local Recent recent[2] = {};
    thread_local int nextRecent = 0;
    State& state = getState();
    if (slotsLife == Alive) {
        for (const Recent& entry : recent) {
            if (entry.state == &state) {
                entry.slot->store(entry.slot->load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                return;
            }
        }
    }
    if (slotsLife == Gone) {
        state.finished.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Only this thread writes its slot; readers only load it.
    std::atomic<int>& value = threadSlots.slotOf(state);
    value.store(value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    recent[nextRecent] = Recent{&state, &value};
    nextRecent = 1 - nextRecent;
}

int ThreadCounter::load() const
{
    State& state = getState();
    std::lock_guard<std::mutex> lock(state.mutex);
    int total = state.finished.load(std::memory_order_relaxed);
    for (const Slot* slot : state.live) {
        total += slot->value.load(std::memory_order_relaxed);
    }
    return total;
}
