#include "core/parse/image/ImageService.h"

#include "core/foundation/model/BookModel.h"
#include "core/parse/host/ReadAreaConfig.h"

#include <algorithm>

namespace {

// value / ratio in single precision, truncated; ratio > 1 shrinks. Rounding
// can make a huge ratio 1.0, so the result is kept at or below value, which
// also keeps the conversion back to int in range.
int shrink(int value, float ratio)
{
    const float scaled = static_cast<float>(value) / ratio;
    return scaled < static_cast<float>(value) ? static_cast<int>(scaled) : value;
}

// Fits width first, then height. A bound of 0 or less leaves no room at all;
// checking it first keeps every division by a positive number.
void fit(int& width, int& height, int maxWidth, int maxHeight)
{
    if (maxWidth < width) {
        height = maxWidth > 0 ? shrink(height, static_cast<float>(width) / static_cast<float>(maxWidth)) : 0;
        width = std::max(maxWidth, 0);
    }
    if (maxHeight < height) {
        width = maxHeight > 0 ? shrink(width, static_cast<float>(height) / static_cast<float>(maxHeight)) : 0;
        height = std::max(maxHeight, 0);
    }
}

} // namespace

ImageService::ImageService(BookModel* model, const ReadAreaConfig* config)
    : config(config),
      originalSizes(model->getBlockIndexImageOriSizeMap()),
      thumbnailSizes(model->getBlockIndexImageThumbnailSizeMap())
{
}

ReaderImageSizeHY* ImageService::getImageThumbnailSize(int block, int image)
{
    const auto originalBlock = originalSizes->find(block);
    if (originalBlock == originalSizes->end()) {
        return nullptr;
    }
    const auto original = originalBlock->second.find(image);
    if (original == originalBlock->second.end()) {
        return nullptr;
    }
    const auto thumbnailBlock = thumbnailSizes->find(block);
    if (thumbnailBlock == thumbnailSizes->end()) {
        return nullptr;
    }
    ReaderImageSizeHY& thumbnail = thumbnailBlock->second[image];
    getImageSize(original->second.width, original->second.height, &thumbnail, -1, -1);
    return &thumbnail;
}

void ImageService::getImageSize(int width, int height, ReaderImageSizeHY* size, int maxWidth, int maxHeight) const
{
    fit(width, height, maxWidth == -1 ? config->readWidth : maxWidth, maxHeight == -1 ? config->readHeight : maxHeight);
    size->width = width;
    size->height = height;
}

void ImageService::setImageOriginalSize(int block, int image, const ReaderImageSizeHY& size)
{
    (*originalSizes)[block].emplace(image, size);
}

void ImageService::setImageThumbnailSizeMap(int block, int image, const ReaderImageSizeHY& size)
{
    const auto thumbnailBlock = thumbnailSizes->find(block);
    if (thumbnailBlock != thumbnailSizes->end()) {
        thumbnailBlock->second.emplace(image, size);
    }
}

bool ImageService::isExistImageOriginalSize(int block, int image) const
{
    const auto originalBlock = originalSizes->find(block);
    return originalBlock != originalSizes->end() && originalBlock->second.count(image) > 0;
}
