/*
 * Fits or covers by settling the width first, then the height, each step rescaling the other side
 * by the same factor.
 */
#include "app/foundation/pixmap/ZoomService.h"

#include <cmath>

QSize* ZoomService::getImageSize(float width, float height, float maxWidth, float maxHeight) {
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) return new QSize(0, 0);
    if (width > maxWidth) {
        height = std::trunc(height / (width / maxWidth));
        width = maxWidth;
    }
    // Shrinking again cannot break the width limit: 400 x 300 into 200 x 100 becomes 200 x 150,
    // then 133 x 100.
    if (height > maxHeight) {
        width = std::trunc(width / (height / maxHeight));
        height = maxHeight;
    }
    return new QSize(static_cast<int>(width), static_cast<int>(height));
}

QSize* ZoomService::fillTargetSize(float width, float height, float targetWidth, float targetHeight) {
    if (width <= 0 || height <= 0) return new QSize(0, 0);
    if (targetWidth > width) {
        height = std::trunc(targetWidth / width * height);
        width = targetWidth;
    }
    if (targetHeight > height) {
        width = std::trunc(width * (targetHeight / height));
        height = targetHeight;
    }
    return new QSize(static_cast<int>(width), static_cast<int>(height));
}
