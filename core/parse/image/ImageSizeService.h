#pragma once

#include "core/foundation/model/ReaderImageSizeHY.h"
#include "core/parse/image/ImageType.h"

#include <cstddef>

// Width and height from the header of PNG, GIF and BMP data. JPEG sizes need a
// decoder and come from the host instead.
class ImageSizeService {
public:
    // The first bytes of an image (the book reader hands over 30; 26 suffice).
    // Returns a new record owned by the caller: 0 x 0 for JPEG, for unknown or
    // too short data, and for a dimension the header cannot honestly hold (a
    // PNG field of 2^31 or more, a negative BMP width). A BMP stored top-down
    // has a negative height; its absolute value is taken.
    static ReaderImageSizeHY* getImageSize(const char* data, std::size_t length, ImageType type);
};
