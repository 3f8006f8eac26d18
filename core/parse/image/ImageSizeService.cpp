/*
 * Picks width and height out of fixed header offsets chosen by the image type. The record starts
 * at 0 x 0, so a branch that reads nothing leaves the size unknown. The type is taken on trust;
 * the signature is not checked again.
 */
#include "core/parse/image/ImageSizeService.h"

#include "core/parse/image/ByteService.h"

#include <climits>
#include <cstdlib>

namespace {

// A size that must be positive to mean anything; anything else is unknown.
int orZero(int value)
{
    return value > 0 ? value : 0;
}

} // namespace

ReaderImageSizeHY* ImageSizeService::getImageSize(const char* data, std::size_t length, ImageType type)
{
    auto* size = new ReaderImageSizeHY(0, 0);
    if (data == nullptr) {
        return size;
    }
    switch (type) {
    case ImageType::Gif:
        // Each length check ends at the last field read: 8 + 2 here, 22 + 4 for BMP, 20 + 4 for
        // PNG.
        if (length >= 10) {
            size->width = ByteService::readInt16LittleEndian(data + 6);
            size->height = ByteService::readInt16LittleEndian(data + 8);
        }
        break;
    case ImageType::Bmp:
        if (length >= 26) {
            const int height = ByteService::readInt32LittleEndian(data + 22);
            size->width = orZero(ByteService::readInt32LittleEndian(data + 18));
            // INT_MIN has no positive int counterpart, so std::abs could not represent it; a
            // height of -600 gives 600.
            size->height = height == INT_MIN ? 0 : std::abs(height);
        }
        break;
    case ImageType::Png:
        if (length >= 24) {
            size->width = orZero(ByteService::readInt32BigEndian(data + 16));
            size->height = orZero(ByteService::readInt32BigEndian(data + 20));
        }
        break;
    case ImageType::Jpeg:
    case ImageType::Unknown:
        break;
    }
    return size;
}
