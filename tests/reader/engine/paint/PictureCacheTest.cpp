#include "reader/engine/paint/PictureCache.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureCacheTest, KeepsTheMostRecentlyDrawnPicturesWithinItsBudget)
{
    // Two pictures of 8 x 2: 2 * (256 + 64) bytes.
    PictureCache cache(640);
    int loads = 0;
    auto load = [&loads] {
        ++loads;
        QPixmap p(4, 4);
        p.fill(Qt::blue);
        return p;
    };
    EXPECT_EQ(cache.get("a", QSize(8, 2), false, load).size(), QSize(8, 2));
    cache.get("b", QSize(8, 2), false, load);
    cache.get("a", QSize(8, 2), false, load);  // a is now the most recent
    EXPECT_EQ(loads, 2);
    cache.get("c", QSize(8, 2), false, load);  // b goes
    EXPECT_EQ(cache.count(), 2u);
    cache.get("a", QSize(8, 2), false, load);
    EXPECT_EQ(loads, 3);
    cache.get("b", QSize(8, 2), false, load);
    EXPECT_EQ(loads, 4);
    // An invalid size keeps the picture's own; one beyond the budget still stays.
    EXPECT_EQ(cache.get("d", QSize(), false, load).size(), QSize(4, 4));
    EXPECT_EQ(cache.get("big", QSize(100, 100), false, load).size(), QSize(100, 100));
    EXPECT_EQ(cache.count(), 1u);
    cache.get("big", QSize(100, 100), false, load);
    EXPECT_EQ(loads, 6);
}

}  // namespace
