#pragma once

#include "core/parse/image/ImageType.h"

#include <cstddef>

// Recognises JPEG, PNG, BMP and GIF data by its signature.
class ImageTypeService {
public:
    // Reads at most the first 8 of the length bytes at data.
    static ImageType getImageType(const char* data, std::size_t length);
};
