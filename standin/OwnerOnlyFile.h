#pragma once

#include <string>

namespace standin {

// The server's files hold password hashes, tokens' digests, check codes and
// the kit's keys: only their owner may read them.
class OwnerOnlyFile {
public:
    // Makes the file (empty) when missing and sets its mode to 0600, also for
    // a file an earlier version left readable to others. Throws when it cannot.
    static void prepare(const std::string& path);
};

}  // namespace standin
