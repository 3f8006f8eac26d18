#pragma once

#include "core/foundation/model/ReaderImageSizeHY.h"

#include <cstddef>

// The pixel size in a JPEG header read from memory; 0 x 0 for bytes that are
// no readable JPEG. Decoding errors are returned, never fatal to the process.
class JpegSize {
public:
    static ReaderImageSizeHY read(const unsigned char* bytes, std::size_t size);
};
