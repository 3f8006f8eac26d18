#pragma once

#include "core/foundation/model/TextType.h"

#include <string>

struct Book;
struct ReaderImageSizeHY;

// The host's text measuring and image sizes. Each parse pass gets its own
// instance from ClientService::createLocalService and destroys it.
class LocalService {
public:
    virtual ~LocalService() = default;

    // A new record (the caller owns it) with the pixel size of the JPEG stored
    // as entry in archive; 0 x 0 when the header cannot be read.
    virtual ReaderImageSizeHY* getImageSize(Book* book, const std::string& archive, const std::string& entry) = 0;
    // Width in pixels of the UTF-8 text in the reading font at this pixel size.
    virtual int measureText(int fontSize, const std::string& text) = 0;
    virtual int getTextSizeByType(TextType type) = 0;
};
