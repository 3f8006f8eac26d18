/*
 * Checks that pixel sizes are read from the first bytes of PNG, GIF and BMP images, with the
 * detected type deciding which offsets and byte order apply. Built heads cover ordinary and
 * damaged fields, exact-length copies cover truncation, and two pictures from a real EPUB cover
 * the way through an archive stream. The caller owns the returned object, so each result goes into
 * a unique_ptr. A size that cannot be determined comes back as 0, not as a null pointer.
 */
#include "tests/support/Corpus.h"
#include "core/parse/image/ImageSizeService.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/image/ImageTypeService.h"
#include "tests/support/TestFSManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// A 30-byte image head: the signature, then the given bytes at their offsets.
std::string head(const std::string& signature, std::size_t at = 0, const std::string& bytes = "",
                 std::size_t at2 = 0, const std::string& bytes2 = "")
                 {
    // Each replace swaps equal lengths, so the result stays 30 bytes as long as every piece ends
    // within them. A piece running past the end would lengthen the string.
    std::string data(30, '\0');
    data.replace(0, signature.size(), signature);
    data.replace(at, bytes.size(), bytes);
    data.replace(at2, bytes2.size(), bytes2);
    return data;
}

// The explicit length is needed because the literal contains zero bytes, where the plain
// constructor would stop. These 16 bytes end with the IHDR chunk name, so the width field follows
// at offset 16.
const std::string pngSignature("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);

struct SizeCase {
    const char* name;
    std::string data;
    ImageType type;
    int width;
    int height;
};

TEST(ImageSizeServiceTest, ReadsSizesFromHeaders)
{
    // PNG fields are 32-bit big-endian: 02 80 is 2 * 256 + 128 = 640. GIF fields are 16-bit
    // little-endian: 40 01 is 0x0140 = 320. BMP fields are 32-bit little-endian at offsets 18 and
    // 22: 20 03 00 00 is 0x0320 = 800.
    const SizeCase cases[] = {
        {"png 640x480", head(pngSignature, 16, std::string("\0\0\x02\x80\0\0\x01\xE0", 8)), ImageType::Png, 640,
         480},
        {"gif 320x240", head("GIF89a", 6, std::string("\x40\x01\xF0\x00", 4)), ImageType::Gif, 320, 240},
        {"bmp 800x600", head("BM", 18, std::string("\x20\x03\0\0", 4), 22, std::string("\x58\x02\0\0", 4)),
         ImageType::Bmp, 800, 600},
        {"bmp stored top-down", head("BM", 18, std::string("\x20\x03\0\0", 4), 22, "\xA8\xFD\xFF\xFF"),
         ImageType::Bmp, 800, 600},
        {"bmp height -1", head("BM", 18, std::string("\x20\x03\0\0", 4), 22, "\xFF\xFF\xFF\xFF"), ImageType::Bmp,
         800, 1},
        {"bmp height of the most negative int", head("BM", 18, std::string("\x20\x03\0\0", 4), 22,
                                                     std::string("\0\0\0\x80", 4)),
         ImageType::Bmp, 800, 0},
        {"bmp negative width", head("BM", 18, "\xFF\xFF\xFF\xFF", 22, std::string("\x58\x02\0\0", 4)),
         ImageType::Bmp, 0, 600},
        {"png fields beyond int", head(pngSignature, 16, std::string("\x80\0\0\0\0\0\x01\xE0", 8)), ImageType::Png,
         0, 480},
        {"jpeg comes from the host", head("\xFF\xD8\xFF\xE0", 4, "JFIF"), ImageType::Jpeg, 0, 0},
        {"garbage", head("not an image at all"), ImageType::Unknown, 0, 0},
    };
    // A negative BMP height marks rows stored top-down, so its absolute value counts: A8 FD FF FF
    // is -600 and gives 600. The most negative int has no positive counterpart and gives 0, as do
    // a negative width and a PNG field above INT_MAX. A bad field does not spoil the other one,
    // which is still reported.
    for (const SizeCase& c : cases) {
        // The type is asserted first, since the size comparison means nothing when the wrong
        // layout is read.
        ASSERT_EQ(c.type, ImageTypeService::getImageType(c.data.data(), c.data.size())) << c.name;
        std::unique_ptr<ReaderImageSizeHY> size(ImageSizeService::getImageSize(c.data.data(), c.data.size(), c.type));
        ASSERT_NE(nullptr, size) << c.name;
        EXPECT_EQ(c.width, size->width) << c.name;
        EXPECT_EQ(c.height, size->height) << c.name;
    }
}

TEST(ImageSizeServiceTest, ShortDataGivesZeroInsteadOfReadingPastIt)
{
    const std::string png = head(pngSignature, 16, std::string("\0\0\x02\x80\0\0\x01\xE0", 8));
    const std::string bmp = head("BM", 18, std::string("\x20\x03\0\0", 4), 22, std::string("\x58\x02\0\0", 4));
    const std::string gif = head("GIF89a", 6, std::string("\x40\x01\xF0\x00", 4));
    // The needed length is where the height field ends: 16 + 8 = 24 for PNG, 22 + 4 = 26 for BMP
    // and 6 + 4 = 10 for GIF.
    struct {
        const std::string& data;
        std::size_t needed;
        ImageType type;
    } cases[] = {{png, 24, ImageType::Png}, {bmp, 26, ImageType::Bmp}, {gif, 10, ImageType::Gif}};
    for (const auto& c : cases) {
        // Copies of exactly the given length, so AddressSanitizer sees any read past them.
        const std::unique_ptr<char[]> exact(new char[c.needed]);
        std::copy(c.data.begin(), c.data.begin() + c.needed, exact.get());
        std::unique_ptr<ReaderImageSizeHY> full(ImageSizeService::getImageSize(exact.get(), c.needed, c.type));
        EXPECT_GT(full->width, 0);
        EXPECT_GT(full->height, 0);

        // One byte less cuts only the height field, yet the width must be 0 as well: a head that
        // is too short gives no partial size.
        const std::unique_ptr<char[]> shorter(new char[c.needed - 1]);
        std::copy(c.data.begin(), c.data.begin() + c.needed - 1, shorter.get());
        std::unique_ptr<ReaderImageSizeHY> cut(ImageSizeService::getImageSize(shorter.get(), c.needed - 1, c.type));
        EXPECT_EQ(0, cut->width);
        EXPECT_EQ(0, cut->height);
    }
    // Null data gives a zero size even when the length claims 30 bytes.
    std::unique_ptr<ReaderImageSizeHY> none(ImageSizeService::getImageSize(nullptr, 30, ImageType::Png));
    EXPECT_EQ(0, none->width);
    EXPECT_EQ(0, none->height);
}

TEST(ImageSizeServiceTest, MeasuresTheImagesOfARealBook)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) {
        GTEST_SKIP() << "test book not available";
    }
    TestFSManager manager('?');
    const struct {
        const char* entry;
        int width;
        int height;
    } images[] = {{"OEBPS/image/bullet_09.png", 9, 9}, {"OEBPS/image/arrow_up_red.png", 22, 22}};
    for (const auto& image : images) {
        const std::unique_ptr<InputStream> stream = FileService(manager.entryPath(book, image.entry)).inputStream();
        ASSERT_TRUE(stream && stream->open()) << image.entry;
        char head[30];
        // The read may deliver fewer than 30 bytes, so the real length is passed on and the unset
        // rest of the buffer is not looked at.
        const std::size_t length = stream->read(head, sizeof head);
        stream->close();
        const ImageType type = ImageTypeService::getImageType(head, length);
        EXPECT_EQ(ImageType::Png, type) << image.entry;
        std::unique_ptr<ReaderImageSizeHY> size(ImageSizeService::getImageSize(head, length, type));
        EXPECT_EQ(image.width, size->width) << image.entry;
        EXPECT_EQ(image.height, size->height) << image.entry;
    }
    ZipEntryCache::deleteZipEntryCache(book);
}

} // namespace
