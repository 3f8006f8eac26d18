#include "shell/start/FontConfigStart.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

namespace {

// Joined by finish(), or at the process's exit by a program that never
// reached it.
struct SetUp {
    std::mutex lock;
    std::thread thread;
    bool begun = false;
    ~SetUp() {
        if (thread.joinable()) thread.join();
    }
};

SetUp& setUp() {
    static SetUp state;
    return state;
}

}  // namespace

void FontConfigStart::begin() {
    SetUp& state = setUp();
    std::lock_guard<std::mutex> locker(state.lock);
    if (state.begun) return;
    state.begun = true;
    state.thread = std::thread([] { FcInit(); });
}

void FontConfigStart::finish() {
    SetUp& state = setUp();
    std::lock_guard<std::mutex> locker(state.lock);
    if (state.thread.joinable()) state.thread.join();
}
