#pragma once

#include <array>
#include <atomic>
#include <mutex>

// The process-wide instances of a shared element class, one per text kind.
// A kind is one byte of block data: codes are taken by their low byte, read
// signed (0xFF is the kind -1). Lookups of existing instances take no lock.
template <typename Element>
class SharedElementTable {
public:
    template <typename Make>
    Element* get(int code, Make make)
    {
        std::atomic<Element*>& slot = entries[static_cast<unsigned char>(code)];
        Element* element = slot.load(std::memory_order_acquire);
        if (element == nullptr) {
            std::lock_guard<std::mutex> guard(lock);
            element = slot.load(std::memory_order_relaxed);
            if (element == nullptr) {
                element = make(static_cast<signed char>(code));
                slot.store(element, std::memory_order_release);
            }
        }
        return element;
    }

private:
    std::array<std::atomic<Element*>, 256> entries{};
    std::mutex lock;
};
