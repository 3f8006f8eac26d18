#pragma once

#include "core/foundation/block/PerBlock.h"
#include "core/foundation/model/ReaderImageSizeHY.h"

#include <map>

class BookModel;
struct ReadAreaConfig;

// The original and displayed (thumbnail) sizes of a book's images, kept per
// block and image number in the book model, and the fitting of a size into
// bounds. Each parse pass has its own service; the passes work on different
// blocks, whose inner maps the pipeline makes before they start.
class ImageService {
public:
    // Neither is owned. The config is read at every request, so thumbnails
    // follow a changed reading area.
    ImageService(BookModel* model, const ReadAreaConfig* config);

    // The displayed size of the image: its original size fitted into the
    // reading area, stored in the model (and refitted on every request). Null
    // when the image has no original size or the block no thumbnail map.
    ReaderImageSizeHY* getImageThumbnailSize(int block, int image);
    // Writes width x height fitted into maxWidth x maxHeight into size; -1
    // stands for the config's readWidth / readHeight. Sizes are never enlarged.
    void getImageSize(int width, int height, ReaderImageSizeHY* size, int maxWidth, int maxHeight) const;
    // Stores the original size unless the image already has one. Makes the
    // block's map when missing; that changes the map both passes read, so
    // during a two-pass parse it must already be there.
    void setImageOriginalSize(int block, int image, const ReaderImageSizeHY& size);
    bool isExistImageOriginalSize(int block, int image) const;
    // Stores a display size when the block has a thumbnail map and the image
    // no size in it yet; never makes a block's map.
    void setImageThumbnailSizeMap(int block, int image, const ReaderImageSizeHY& size);

private:
    using SizeMap = PerBlock<std::map<int, ReaderImageSizeHY>>;

    const ReadAreaConfig* config;
    SizeMap* originalSizes;
    SizeMap* thumbnailSizes;
};
