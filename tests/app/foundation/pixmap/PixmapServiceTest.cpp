/*
 * Puts tiny pictures through the grey, brightness, scaling, stored-picture and Base64 helpers and
 * compares the results with fixed values. The helpers are called without an object and each test
 * builds its own input, so the tests can run in any order. Files go into a temporary directory
 * that is removed when the test ends. Input that cannot work, such as a null image or a missing
 * file, has to come back as a null picture or empty text.
 */
#include "app/foundation/pixmap/PixmapService.h"

#include "app/foundation/pixmap/PixelPicture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The colour is set in ARGB32, which stores it as given, and only then converted, so each format
// gets its pixel through Qt's own conversion.
QImage onePixel(QRgb colour, QImage::Format format) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, colour);
    return image.convertToFormat(format);
}

TEST(PixmapServiceTest, GreyValuesInEveryKnownAndOtherFormat) {
    struct Case {
        QRgb colour;
        int grey;
    };
    // The greys follow the weights of qGray, (11r + 16g + 5b) / 32, cut to a whole number: pure
    // red is 2805 / 32 = 87, and 100, 150, 200 gives 4500 / 32 = 140.
    const Case cases[] = {{qRgb(255, 255, 255), 255}, {qRgb(255, 0, 0), 87}, {qRgb(0, 255, 0), 127},
                          {qRgb(0, 0, 255), 39},      {qRgb(0, 0, 0), 0},     {qRgb(100, 150, 200), 140}};
    // RGB888 and RGB16 are converted first: no pixel of the result is left unset.
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                      QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
                                      QImage::Format_RGB16};
    for (QImage::Format format : formats) {
        for (const Case& c : cases) {
            const QImage grey = PixmapService::toImageGray(onePixel(c.colour, format));
            ASSERT_EQ(grey.format(), QImage::Format_Indexed8);
            // Only the mixed colour is skipped, after its format was checked. Channels of 0 and
            // 255 survive 5 and 6 bits unchanged, so the other colours must still match.
            if (format == QImage::Format_RGB16 && c.grey == 140) continue;  // 16-bit rounds the channels
            EXPECT_EQ(grey.pixelIndex(0, 0), c.grey) << "format " << format << " colour " << std::hex << c.colour;
        }
    }
    const QImage grey = PixmapService::toImageGray(onePixel(qRgb(1, 2, 3), QImage::Format_RGB32));
    ASSERT_EQ(grey.colorCount(), 256);
    // Entry i is the opaque grey of level i, for example 0xFF575757 for 87, so a pixel's index can
    // be read as its grey value.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(grey.color(i), 0xFF000000u + static_cast<QRgb>(i) * 0x010101u);
}

// An indexed image is not weighed by its colours: index 0 stands for red in this table, yet the
// result holds 0 there and not 87.
TEST(PixmapServiceTest, GreyOfAnIndexedImageKeepsItsIndices) {
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)});
    // Rows of three one-byte pixels are padded to four bytes, so code that took the rows as packed
    // would misplace the second one.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) indexed.setPixel(x, y, (x + y) % 3);
    }
    const QImage grey = PixmapService::toImageGray(indexed);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(grey.pixelIndex(x, y), (x + y) % 3);
    }
    EXPECT_TRUE(PixmapService::toImageGray(QImage()).isNull());
}

TEST(PixmapServiceTest, GreyPicturesRoundTripThroughPixmaps) {
    QPixmap red = QPixmap::fromImage(onePixel(qRgb(255, 0, 0), QImage::Format_RGB32));
    // The three calls cover a pixmap to a pixmap, a pixmap to an image and an image to a pixmap.
    // In a grey pixel red and green are equal, so either channel can be read.
    EXPECT_EQ(qRed(PixmapService::toPixmapGray(red).toImage().pixel(0, 0)), 87);
    EXPECT_EQ(PixmapService::toImageGray(red).pixelIndex(0, 0), 87);
    EXPECT_EQ(qGreen(PixmapService::toPixmapGray(red.toImage()).toImage().pixel(0, 0)), 87);
}

TEST(PixmapServiceTest, BrightnessClampsAndKeepsAlpha) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    image.setPixel(1, 0, qRgba(200, 100, 0, 128));
    QPixmap pixmap = QPixmap::fromImage(image);

    // A pixmap may hold its pixels premultiplied, so results are turned into plain ARGB32 before
    // they meet qRgba values. 10 + 300 stops at 255, while the alpha of 128 is not raised.
    const QImage up = PixmapService::toBright(pixmap, 300).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(up.pixel(0, 0), qRgba(255, 255, 255, 255));
    EXPECT_EQ(up.pixel(1, 0), qRgba(255, 255, 255, 128));
    const QImage down = PixmapService::toBright(pixmap, -300).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(down.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(down.pixel(1, 0)), 128);
    const QImage some = PixmapService::toBright(pixmap, 50).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(some.pixel(0, 0), qRgba(60, 70, 80, 255));
    // The change is made on a copy: the pixmap passed in keeps its colours after all three calls.
    EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32).pixel(0, 0), qRgba(10, 20, 30, 255));
}

TEST(PixmapServiceTest, ScalingIgnoresTheAspectRatioAndMissingPicturesStayNull) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.png");
    QImage image(10, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));

    // 10x20 becomes exactly 30x30, width times 3 and height times 1.5. Without a size the picture
    // keeps its own.
    EXPECT_EQ(PixmapService::makeScaledPixmap(path, QSize(30, 30)).size(), QSize(30, 30));
    EXPECT_EQ(PixmapService::makeScaledPixmap(path).size(), QSize(10, 20));
    EXPECT_EQ(PixmapService::makeScaledPixmap(QPixmap(path), QSize(5, 7)).size(), QSize(5, 7));
    EXPECT_EQ(PixmapService::makeScaledPixmap(QPixmap(path)).size(), QSize(10, 20));
    EXPECT_TRUE(PixmapService::makeScaledPixmap(dir.filePath("missing.png"), QSize(30, 30)).isNull());
    EXPECT_TRUE(PixmapService::makeScaledPixmap(QPixmap(), QSize(30, 30)).isNull());
}

// A PNG with pixels stored beside it shows them (they are what the build
// stored from the same picture); one without shows itself.
TEST(PixmapServiceTest, AStoredPictureComesFromItsPixelsWhenThereAreSome) {
    QTemporaryDir dir;
    QImage png(3, 2, QImage::Format_ARGB32_Premultiplied);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(dir.filePath("both.png")));
    ASSERT_TRUE(png.save(dir.filePath("plain.png")));
    QImage pixels(3, 2, QImage::Format_ARGB32_Premultiplied);
    // The pixels differ from the red PNG on purpose, since equal pictures could not tell which of
    // the two files was read.
    pixels.fill(qRgba(0, 0, 128, 128));
    QFile stored(dir.filePath("both.pixels"));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    ASSERT_GT(stored.write(PixelPicture::encode(pixels)), 0);
    // QFile buffers its writes, so the file has to be closed before another reader can count on
    // finding all of it.
    stored.close();

    EXPECT_EQ(PixmapService::storedPicture(dir.filePath("both.png")).toImage().convertToFormat(pixels.format()),
              pixels);
    EXPECT_EQ(PixmapService::storedPicture(dir.filePath("plain.png")).toImage().pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_TRUE(PixmapService::storedPicture(dir.filePath("missing.png")).isNull());
}

TEST(PixmapServiceTest, Base64RoundTripAndSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.png");
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(0, 128, 255));
    ASSERT_TRUE(image.save(path));

    const QByteArray text = PixmapService::imageToBase64(path);
    ASSERT_FALSE(text.isEmpty());
    const QString saved = dir.filePath("copy.jpg");
    const QPixmap back = PixmapService::base64ToImage(text, saved);
    EXPECT_EQ(back.size(), QSize(3, 2));
    // The colour matches exactly although the saved copy is a JPEG, which is lossy: the returned
    // pixmap has to come from the decoded text, not from that file.
    EXPECT_EQ(back.toImage().pixel(1, 1), qRgb(0, 128, 255));
    ASSERT_TRUE(QFile::exists(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(3).startsWith("\xFF\xD8"));  // written as the suffix says: JPEG

    EXPECT_TRUE(PixmapService::imageToBase64(dir.filePath("missing.png")).isEmpty());
    const QString notSaved = dir.filePath("bad.png");
    // When the text gives no picture, the result is null and no file may be left at the target
    // path.
    EXPECT_TRUE(PixmapService::base64ToImage("bm90IGEgcGljdHVyZQ==", notSaved).isNull());
    EXPECT_FALSE(QFile::exists(notSaved));
}

}  // namespace
