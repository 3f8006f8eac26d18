#pragma once

#include <QSize>

// Size arithmetic for pictures, in single precision with every conversion to
// whole pixels truncating. Results are new QSize values the caller deletes.
class ZoomService {
public:
    // The size that fits inside maxWidth x maxHeight, proportions kept; a
    // picture already inside keeps its size. Any size or limit of 0 or less
    // gives 0 x 0.
    static QSize* getImageSize(float width, float height, float maxWidth, float maxHeight);
    // The size, proportions kept, that covers targetWidth x targetHeight; never
    // smaller than the picture. A picture without area gives 0 x 0.
    static QSize* fillTargetSize(float width, float height, float targetWidth, float targetHeight);
};
