/*
 * Checks that an image format is recognised from its leading bytes alone and that the enum's
 * numeric values stay fixed. Truncated, damaged, empty and null input must give Unknown.
 */
#include "core/parse/image/ImageTypeService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TypeCase {
    const char* name;
    std::string head;
    ImageType expected;
};

TEST(ImageTypeServiceTest, TellsFormatsApartBySignature)
{
    // The PNG signature counts only as a whole: its first 7 bytes, or 8 bytes with the last one
    // changed, are Unknown.
    const TypeCase cases[] = {
        {"jpeg", std::string("\xFF\xD8\xFF\xE0", 4), ImageType::Jpeg},
        {"png", std::string("\x89PNG\r\n\x1A\n", 8), ImageType::Png},
        {"bmp", "BM6\0", ImageType::Bmp},
        {"gif", "GIF89a", ImageType::Gif},
        {"png signature cut short", std::string("\x89PNG\r\n\x1A", 7), ImageType::Unknown},
        {"png signature damaged", std::string("\x89PNG\r\n\x1A\x0B", 8), ImageType::Unknown},
        {"svg", "<svg xmlns", ImageType::Unknown},
        {"empty", "", ImageType::Unknown},
        {"lone FF", std::string("\xFF", 1), ImageType::Unknown},
    };
    for (const TypeCase& c : cases) {
        EXPECT_EQ(c.expected, ImageTypeService::getImageType(c.head.data(), c.head.size())) << c.name;
    }
}

TEST(ImageTypeServiceTest, NullDataIsUnknown)
{
    EXPECT_EQ(ImageType::Unknown, ImageTypeService::getImageType(nullptr, 30));
}

TEST(ImageTypeServiceTest, ValuesAreStable)
{
    // Inserting a format before Gif without explicit values would shift the later numbers and fail
    // here.
    EXPECT_EQ(0, static_cast<int>(ImageType::Unknown));
    EXPECT_EQ(1, static_cast<int>(ImageType::Jpeg));
    EXPECT_EQ(2, static_cast<int>(ImageType::Png));
    EXPECT_EQ(3, static_cast<int>(ImageType::Bmp));
    EXPECT_EQ(4, static_cast<int>(ImageType::Gif));
}

} // namespace
