/*
 * One lock guards both start and join: a repeated finish() finds the thread no longer joinable and
 * returns at once.
 */
#include "shell/start/EarlyThread.h"

EarlyThread::~EarlyThread() {
    if (thread.joinable()) thread.join();
}

void EarlyThread::begin(const std::function<void()>& work) {
    std::lock_guard<std::mutex> locker(lock);
    if (begun) return;
    begun = true;
    thread = std::thread(work);
}

void EarlyThread::finish() {
    std::lock_guard<std::mutex> locker(lock);
    if (thread.joinable()) thread.join();
}
