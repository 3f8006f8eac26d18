#pragma once

#include "library/cache/FileType.h"

#include <QString>

// The item type that a file's extension gives.
class FileTypeService {
public:
    // By the extension of the path's file name, in any case: epub, txt, the
    // font, image and mind-map extensions; anything else, or none, is Other.
    static int getBookType(const QString& path);
};
