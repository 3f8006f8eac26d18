/*
 * Encodes images into a flat block of bytes, decodes them again, and checks which blocks the
 * decoder refuses. One good encoding is the pattern for the bad ones: each case damages its own
 * copy in a single way, so a block that is wrongly accepted points to one check. The last test
 * leaves these made-up bytes for the pictures built into the program and compares each stored form
 * with the PNG of the same stem.
 */
#include "app/foundation/pixmap/PixelPicture.h"

#include <QResource>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Red follows x and green follows y, so no two pixels are equal and shifted or swapped rows show
// up. Alpha falls from 255 to 135 across the seven columns, for the formats that keep it.
QImage sample(QImage::Format format) {
    QImage image(7, 5, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgba(x * 30, y * 50, x * y * 7, 255 - x * 20));
    }
    return image;
}

QImage decoded(const QByteArray& bytes) {
    return PixelPicture::decode(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}

// Overwrites one header number behind the four magic bytes: index 0 is the width, 1 the height, 2
// the bytes per row and 3 the format, which therefore sits at bytes 16 to 19. data() detaches the
// array first, so the good bytes it was copied from stay as they are.
void setNumber(QByteArray& bytes, int index, quint32 value) {
    std::memcpy(bytes.data() + 4 + 4 * index, &value, sizeof value);
}

}  // namespace

TEST(PixelPictureTest, AStoredPictureReadsBackPixelForPixel) {
    for (QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage image = sample(format);
        const QImage back = decoded(PixelPicture::encode(image));
        EXPECT_EQ(back.format(), format);
        EXPECT_EQ(back, image) << format;
    }
    EXPECT_TRUE(PixelPicture::encode(sample(QImage::Format_RGB888)).isEmpty());
    EXPECT_TRUE(PixelPicture::encode(QImage()).isEmpty());
}

TEST(PixelPictureTest, BytesThatAreNoWholePictureGiveNone) {
    const QByteArray good = PixelPicture::encode(sample(QImage::Format_RGB32));
    ASSERT_FALSE(decoded(good).isNull());
    // The 7x5 RGB32 sample has rows of 28 bytes, 140 bytes of pixels in all. Width 8 would need 32
    // bytes a row, six rows would need 168 bytes, and five rows of 32 bytes would make 160, so
    // each of these headers contradicts the rest.
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"header only", [](QByteArray& b) { b.truncate(20); }},
        {"other magic", [](QByteArray& b) { b[0] = 'X'; }},
        {"a byte short", [](QByteArray& b) { b.chop(1); }},
        {"a byte over", [](QByteArray& b) { b.append('\0'); }},
        {"no width", [](QByteArray& b) { setNumber(b, 0, 0); }},
        {"wider than the rows", [](QByteArray& b) { setNumber(b, 0, 8); }},
        {"taller than the bytes", [](QByteArray& b) { setNumber(b, 1, 6); }},
        {"rows of another length", [](QByteArray& b) { setNumber(b, 2, 32); }},
        {"a huge picture", [](QByteArray& b) {
             // 2^30 pixels of four bytes make 2^32 bytes a row, which wraps to 0 in 32 bits and
             // would then agree with the row length of 0.
             setNumber(b, 0, 1u << 30);
             setNumber(b, 2, 0);
         }},
        {"another format", [](QByteArray& b) { setNumber(b, 3, QImage::Format_RGB888); }},
    };
    for (const auto& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        EXPECT_TRUE(decoded(bytes).isNull()) << c.what;
    }
    EXPECT_TRUE(PixelPicture::decode(nullptr, 100).isNull());
    EXPECT_TRUE(PixelPicture::read(QStringLiteral(":/no/such.pixels")).isNull());
}

// The splash, the shelf tiles' type pictures, the reading window's title
// pictures and its spread separator in every theme are read in place: stored uncompressed, the same
// pictures as their PNGs (see-through ones too).
TEST(PixelPictureTest, OpeningPicturesAreStoredAsTheirPngsPixels) {
    QStringList stems{QStringLiteral(":/apppic/apppic/luncher")};
#ifdef Q_OS_WIN
    stems << QStringLiteral(":/apppic/apppic/luncher_shadow");
#endif
    for (const char* type : {"addBookThumbnail", "epubThumbnail", "txtThumbnail", "mind", "typefaceThumbnail",
                             "defaultBookFace"})
        stems << QStringLiteral(":/apppic/apppic/") + QLatin1String(type);
    stems << QStringLiteral(":/mind/mind/bookShelf_d") << QStringLiteral(":/mind/mind/bookShelf_l");
    for (const char* theme : {"1", "2", "3", "4", "5"}) {
        for (const char* list : {"directory_list_", "note_list_", "bookmark_list_"}) {
            const QString stem = QStringLiteral(":/reader/reader/") + QLatin1String(list) + QLatin1String(theme);
            stems << stem << stem + QStringLiteral("_selected");
        }
        for (const char* single : {"wordSetting_", "upload_", "pageDoubleIcon_"})
            stems << QStringLiteral(":/reader/reader/") + QLatin1String(single) + QLatin1String(theme);
    }
    for (const QString& stem : stems) {
        const QResource stored(stem + ".pixels");
        ASSERT_TRUE(stored.isValid()) << qPrintable(stem);
        // Compressed data would have to be unpacked first and could not be used where it lies.
        EXPECT_EQ(stored.compressionAlgorithm(), QResource::NoCompression) << qPrintable(stem);
        const QImage pixels = PixelPicture::read(stem + ".pixels");
        const QImage png(stem + ".png");
        ASSERT_FALSE(pixels.isNull()) << qPrintable(stem);
        // QImage equality compares the format too, so the PNG is brought to the stored format
        // first.
        EXPECT_EQ(pixels, png.convertToFormat(pixels.format())) << qPrintable(stem);
    }
}
