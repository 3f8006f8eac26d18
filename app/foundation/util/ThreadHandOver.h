#pragma once

// Tells ThreadSanitizer of a hand-over it cannot see: an object passed from
// one thread to another through Qt's event queue (a posted call, a queued
// signal, deleteLater), whose lock is taken inside Qt, which is not built
// with the sanitizer. The sending thread calls handOver after its last use,
// the receiving thread takeOver before its first. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
}
inline void handOver(const void* object) { __tsan_release(const_cast<void*>(object)); }
inline void takeOver(const void* object) { __tsan_acquire(const_cast<void*>(object)); }
#else
inline void handOver(const void*) {}
inline void takeOver(const void*) {}
#endif
