/*
 * Measures how much of an address range or of a mapped file is in memory, from what Linux tells
 * under /proc/self. ofFile() picks the file's lines from the list of mappings and hands each range
 * to bytes(), which looks up its pages one by one; a failed read gives -1, not a partial sum.
 */
#include "tests/support/ResidentPages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>

long long ResidentPages::bytes(const void* begin, const void* end) {
    const int map = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (map < 0) return -1;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    long long resident = 0;
    // Starts at the page holding begin: with 4096-byte pages, 5000 to 9000 covers pages 1 and 2.
    for (std::uintptr_t at = reinterpret_cast<std::uintptr_t>(begin) / page;
         at * page < reinterpret_cast<std::uintptr_t>(end); ++at) {
        std::uint64_t entry = 0;
        if (::pread(map, &entry, sizeof entry, static_cast<off_t>(at * sizeof entry)) != sizeof entry) {
            resident = -1;
            break;
        }
        // Bit 63: present in memory.
        if (entry >> 63 != 0) resident += static_cast<long long>(page);
    }
    ::close(map);
    return resident;
}

long long ResidentPages::ofFile(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    if (!maps) return -1;
    long long resident = 0;
    // The space makes the whole path match, not just its tail.
    const std::string ending = " " + path;
    for (std::string line; std::getline(maps, line);) {
        if (line.size() < ending.size() || line.compare(line.size() - ending.size(), ending.size(), ending) != 0) {
            continue;
        }
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream range(line);
        range >> std::hex >> from >> dash >> to;
        const long long part = bytes(reinterpret_cast<const void*>(from), reinterpret_cast<const void*>(to));
        if (part < 0) return -1;
        resident += part;
    }
    return resident;
}
