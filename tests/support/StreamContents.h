#pragma once

#include <cstddef>
#include <string>

class InputStream;

// What an opened stream yields, for comparisons in tests.
class StreamContents {
public:
    // Reads in steps of the given size until a read returns 0.
    static std::string readAll(InputStream& stream, std::size_t step = 4096);
    // One read of at most size bytes.
    static std::string readSome(InputStream& stream, std::size_t size);
};
