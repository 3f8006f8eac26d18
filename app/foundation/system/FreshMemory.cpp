/*
 * Prepares a buffer's memory before its user needs it: map asks the kernel for the whole pages in
 * one call, and makeOwn then touches one byte in each page the range overlaps, reading or
 * rewriting it according to map's result.
 */
#include "app/foundation/system/FreshMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// Linux 5.14 and later; the value is the kernel's, for older headers.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

std::uintptr_t pageSize() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

}  // namespace

bool FreshMemory::map(unsigned char* from, unsigned char* to)
{
    const std::uintptr_t page = pageSize();
    // Rounds the start up and the end down: with 4096-byte pages, 5000 to 13000 becomes 8192 to
    // 12288, one page.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) / page * page;
    return end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
}

void FreshMemory::makeOwn(unsigned char* from, unsigned char* to)
{
    const bool mapped = map(from, to);
    const std::uintptr_t page = pageSize();
    const auto last = reinterpret_cast<std::uintptr_t>(to);
    // Starts at from itself, so a partly covered first page is touched too, then goes on at page
    // starts: 5000, 8192, 12288.
    for (auto at = reinterpret_cast<std::uintptr_t>(from); at < last; at = (at / page + 1) * page) {
        auto* byte = reinterpret_cast<volatile unsigned char*>(at);
        if (mapped) {
            (void)*byte;
        } else {
            *byte = *byte;
        }
    }
}
