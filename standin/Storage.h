#pragma once

#include <cstdint>
#include <string>

namespace standin {

class Context;

// A user's cloud-space figures in bytes: used is the size of the distinct
// stored objects bound to the user's books.
struct Storage {
    std::int64_t total = 0;
    std::int64_t used = 0;
    std::int64_t free() const { return total > used ? total - used : 0; }

    // Needs the database locked.
    static Storage of(Context& context, std::int64_t uid);
    // {"totalSize","freeSize","usedSize"} members, without braces.
    std::string members() const;
};

}  // namespace standin
