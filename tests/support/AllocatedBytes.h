#pragma once

// The bytes this process has allocated and not freed, as its allocator counts
// them (the sanitizers' own under a sanitized build).
class AllocatedBytes {
public:
    static long long now();
};
