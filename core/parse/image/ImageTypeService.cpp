/*
 * Compares the leading bytes with one signature after another and returns the first match; data
 * matching none, or too short for its signature, is Unknown.
 */
#include "core/parse/image/ImageTypeService.h"

#include <cstring>

namespace {

bool startsWith(const char* data, std::size_t length, const char* signature, std::size_t size)
{
    // The length test comes first so that memcmp never reads past the data.
    return length >= size && std::memcmp(data, signature, size) == 0;
}

} // namespace

ImageType ImageTypeService::getImageType(const char* data, std::size_t length)
{
    if (data == nullptr) {
        return ImageType::Unknown;
    }
    if (startsWith(data, length, "\xFF\xD8", 2)) {
        return ImageType::Jpeg;
    }
    if (startsWith(data, length, "\x89PNG\r\n\x1A\n", 8)) {
        return ImageType::Png;
    }
    if (startsWith(data, length, "BM", 2)) {
        return ImageType::Bmp;
    }
    if (startsWith(data, length, "GIF", 3)) {
        return ImageType::Gif;
    }
    return ImageType::Unknown;
}
