#include "app/foundation/system/FontService.h"
#include "tests/support/qt/MessageCapture.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FontServiceTest, FontFileGivesItsFamilyEveryTime) {
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFileInfo::exists(font)) GTEST_SKIP() << "no DejaVu font on this system";
    FontService service;
    EXPECT_EQ(service.loadFontFamilyFromFiles(font), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(service.loadFontFamilyFromFiles(font), QStringLiteral("DejaVu Sans"));
}

TEST(FontServiceTest, ImageGivesNoFamilyAndNoMessage) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("picture.ttf"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png, "PNG"));
    MessageCapture capture;
    EXPECT_EQ(FontService().loadFontFamilyFromFiles(png), QString());
    EXPECT_EQ(capture.count(QStringLiteral("Open font file error")), 0);
}

TEST(FontServiceTest, MissingFileGivesNoFamilyAndOneMessage) {
    MessageCapture capture;
    EXPECT_EQ(FontService().loadFontFamilyFromFiles(QStringLiteral("/no/such/font.ttf")), QString());
    EXPECT_EQ(capture.texts(QtDebugMsg).filter(QStringLiteral("Open font file error")).size(), 1);
}
