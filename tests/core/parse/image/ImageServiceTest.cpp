/*
 * Checks how an image size is fitted into a reading area and how original and thumbnail sizes are
 * kept per block and image index. The service works on pointers to the fixture's own model and
 * config, so a test can prepare maps, change the area and inspect what was stored. Storing an
 * original creates its block's map on demand, while thumbnails need that map beforehand. A
 * thumbnail request fits the stored original to the current area and leaves the result in the
 * thumbnail map.
 */
#include "core/parse/image/ImageService.h"

#include "core/foundation/model/BookModel.h"
#include "core/parse/host/ReadAreaConfig.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class ImageServiceTest : public ::testing::Test {
protected:
    ImageServiceTest()
    {
        config.readWidth = 600;
        config.readHeight = 900;
    }

    ReaderImageSizeHY fitted(int width, int height, int maxWidth, int maxHeight) const
    {
        // The -7 values make an untouched result visible, also in the rows that expect 0.
        ReaderImageSizeHY size(-7, -7);
        service.getImageSize(width, height, &size, maxWidth, maxHeight);
        return size;
    }

    // The block's thumbnail map as the pipeline prepares it, the original size
    // as the book reader stores it, then the request.
    ReaderImageSizeHY* thumbnailOf(int block, int image, const ReaderImageSizeHY& original)
    {
        model.getBlockIndexImageThumbnailSizeMap()->emplace(block, std::map<int, ReaderImageSizeHY>());
        service.setImageOriginalSize(block, image, original);
        return service.getImageThumbnailSize(block, image);
    }

    // The order of these members matters: the model takes the address of the book, and the service
    // those of the model and the config, so each must be constructed before its user.
    Book book;
    BookModel model{&book};
    ReadAreaConfig config;
    ImageService service{&model, &config};
};

// One fit: original size, bounds and expected result. A bound of -1 stands for the configured 600
// or 900.
struct FitCase {
    int width, height, maxWidth, maxHeight;
    int expectedWidth, expectedHeight;
};

TEST_F(ImageServiceTest, FitsWidthFirstThenHeightWithoutEnlarging)
{
    // The width limit is applied first, then the height limit on the reduced size, with fractions
    // dropped. 3000x200 into 520x770 gives 200 * 520 / 3000 = 34.67, stored as 34. 1200x800 with
    // bounds -1 and 100 takes the configured width 600, becomes 600x400, and the height limit then
    // gives 600 * 100 / 400 = 150.
    const FitCase cases[] = {
        {1200, 800, 600, 1000, 600, 400},
        {3000, 200, 520, 770, 520, 34},
        {800, 2000, 600, 900, 360, 900},
        {300, 2000, 600, 1000, 150, 1000},
        {100, 50, 600, 900, 100, 50},
        {600, 900, 600, 900, 600, 900},
        {1200, 1800, -1, -1, 600, 900},
        {1200, 800, -1, 100, 150, 100},
        // Unknown sizes and degenerate bounds never divide by zero.
        {0, 0, 600, 900, 0, 0},
        {0, 5000, 600, 900, 0, 900},
        {5000, 0, 600, 900, 600, 0},
        {1200, 800, 0, 900, 0, 0},
        {1200, 800, 600, 0, 0, 0},
        {INT_MAX, INT_MAX, INT_MAX - 1, INT_MAX - 1, INT_MAX - 1, INT_MAX - 1},
    };
    // The INT_MAX row needs arithmetic wider than int, because the product of a side and a bound
    // would overflow before it could be divided.
    for (const FitCase& c : cases) {
        const ReaderImageSizeHY size = fitted(c.width, c.height, c.maxWidth, c.maxHeight);
        EXPECT_EQ(c.expectedWidth, size.width) << c.width << "x" << c.height << " into " << c.maxWidth << "x"
                                               << c.maxHeight;
        EXPECT_EQ(c.expectedHeight, size.height) << c.width << "x" << c.height << " into " << c.maxWidth << "x"
                                                 << c.maxHeight;
    }
}

TEST_F(ImageServiceTest, OriginalSizeIsKeptOnceAndMakesTheBlockMap)
{
    EXPECT_FALSE(service.isExistImageOriginalSize(3, 0));
    service.setImageOriginalSize(3, 0, ReaderImageSizeHY(640, 480));
    // The second size for the same image is ignored; 640x480 stays.
    service.setImageOriginalSize(3, 0, ReaderImageSizeHY(1, 1));
    EXPECT_TRUE(service.isExistImageOriginalSize(3, 0));
    EXPECT_FALSE(service.isExistImageOriginalSize(3, 1));
    EXPECT_FALSE(service.isExistImageOriginalSize(4, 0));
    const ReaderImageSizeHY& stored = model.getBlockIndexImageOriSizeMap()->at(3).at(0);
    EXPECT_EQ(640, stored.width);
    EXPECT_EQ(480, stored.height);
}

TEST_F(ImageServiceTest, ThumbnailNeedsAnOriginalSizeAndTheBlockMap)
{
    model.getBlockIndexImageThumbnailSizeMap()->emplace(0, std::map<int, ReaderImageSizeHY>());
    EXPECT_EQ(nullptr, service.getImageThumbnailSize(0, 0));

    service.setImageOriginalSize(1, 0, ReaderImageSizeHY(1200, 800));
    // An original alone is not enough: without the block's thumbnail map the answer is null, and
    // the request must not create that map.
    EXPECT_EQ(nullptr, service.getImageThumbnailSize(1, 0));
    EXPECT_EQ(0u, model.getBlockIndexImageThumbnailSizeMap()->count(1));
}

TEST_F(ImageServiceTest, StoredThumbnailNeedsTheBlockMapAndKeepsTheFirst)
{
    // With no map for block 3 the size is dropped and no map appears.
    service.setImageThumbnailSizeMap(3, 0, ReaderImageSizeHY(10, 20));
    EXPECT_EQ(0u, model.getBlockIndexImageThumbnailSizeMap()->count(3));

    model.getBlockIndexImageThumbnailSizeMap()->emplace(3, std::map<int, ReaderImageSizeHY>());
    service.setImageThumbnailSizeMap(3, 0, ReaderImageSizeHY(10, 20));
    service.setImageThumbnailSizeMap(3, 0, ReaderImageSizeHY(30, 40));
    const ReaderImageSizeHY& stored = model.getBlockIndexImageThumbnailSizeMap()->at(3).at(0);
    EXPECT_EQ(10, stored.width);
    EXPECT_EQ(20, stored.height);
}

TEST_F(ImageServiceTest, ThumbnailIsRefittedWhenTheReadingAreaChanges)
{
    ReaderImageSizeHY* first = thumbnailOf(2, 5, ReaderImageSizeHY(1200, 800));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(600, first->width);
    EXPECT_EQ(400, first->height);
    EXPECT_EQ(first, &model.getBlockIndexImageThumbnailSizeMap()->at(2).at(5));

    // The service reads the config at each request, so the new width takes effect at once. The map
    // entry is overwritten in place, which means that a caller still holding the first pointer
    // sees the size change from 600x400 to 300x200.
    config.readWidth = 300;
    ReaderImageSizeHY* second = service.getImageThumbnailSize(2, 5);
    EXPECT_EQ(first, second);
    EXPECT_EQ(300, second->width);
    EXPECT_EQ(200, second->height);

    // The original must stay intact. Fitting never enlarges, so a size refitted from an already
    // reduced one could not grow again when the area does.
    const ReaderImageSizeHY& original = model.getBlockIndexImageOriSizeMap()->at(2).at(5);
    EXPECT_EQ(1200, original.width);
    EXPECT_EQ(800, original.height);
}

TEST_F(ImageServiceTest, UnknownOriginalSizeGivesAnEmptyThumbnail)
{
    // A stored 0x0 original counts as present, so the answer is an empty size and not the null
    // that a missing original gives.
    ReaderImageSizeHY* thumbnail = thumbnailOf(0, 0, ReaderImageSizeHY(0, 0));
    ASSERT_NE(nullptr, thumbnail);
    EXPECT_EQ(0, thumbnail->width);
    EXPECT_EQ(0, thumbnail->height);
}

} // namespace
