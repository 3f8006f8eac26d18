/*
 * Checks the table of telephone area codes and the pictures that two services paint. The table
 * tests fill a pair of parallel lists and look rows up by label. The picture tests write
 * one-colour images to a temporary folder, let a service paint with them and read pixels back, so
 * that a colour tells which part landed where. Text positions are worked out from font metrics,
 * which makes these tests depend on the named font family being installed.
 */
#include "account/ui/InvitImageService.h"
#include "account/ui/MobileAreaNumberService.h"
#include "account/ui/SoftWareNameService.h"
#include "app/foundation/record/User.h"
#include "tests/support/TempDir.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Both lists are filled together, and an index means the same row in each.
struct AreaTable {
    QList<QString> labels;
    QList<QString> codes;
    AreaTable() { MobileAreaNumberService().initMobileAreaNumber(&labels, &codes); }
    // The last match is taken because a heading may have the same label as a place further down:
    // for 南非 this finds the place with 0027. An unknown label gives index -1, for which value()
    // returns an empty string, so the comparison fails without reading out of range.
    QString codeOf(const QString& label) const { return codes.value(labels.lastIndexOf(label)); }
};

TEST(AreaCodes, TableHasItsRowsInOrder) {
    const AreaTable table;
    ASSERT_EQ(table.labels.size(), 265);
    ASSERT_EQ(table.codes.size(), 265);
    // The 38 equals the number of blank labels counted next. The sum is 59, which leaves 206 of
    // the 265 rows with a real code.
    EXPECT_EQ(table.codes.count(QStringLiteral("-1")), 1 + 38 + 20);
    EXPECT_EQ(table.labels.count(QString()), 38);
    EXPECT_EQ(table.labels[0], QStringLiteral("点击选择区号"));
    EXPECT_EQ(table.labels[4], QStringLiteral("中国"));
    EXPECT_EQ(table.codes[4], QStringLiteral("0086"));
    // 北非 follows 非洲's blank row at once, and its places follow it.
    const int africa = table.labels.indexOf(QStringLiteral("非洲"));
    // Starting one row before 非洲 takes in the blank row above it as well.
    EXPECT_EQ(table.labels.mid(africa - 1, 5), QList<QString>({QString(), QStringLiteral("非洲"), QString(),
                                                               QStringLiteral("北非"), QStringLiteral("埃及")}));
    EXPECT_EQ(table.labels.last(), QStringLiteral("乌拉圭"));
    // The heading 南非 and the place 南非 share a label.
    EXPECT_EQ(table.labels.count(QStringLiteral("南非")), 2);
}

TEST(AreaCodes, PlacesCarryTheirCodesAsText) {
    const AreaTable table;
    // Codes must stay text: as numbers they would lose their leading zeros, and "00599-9" is no
    // number at all.
    const std::pair<const char*, const char*> cases[] = {
        {"美国", "001"},
        {"加拿大", "001"},
        {"库拉索", "00599-9"},
        {"马约特", "00262"},
        {"圣基茨和尼维斯", "001869"},
        {"巴哈马", "001242"},
        {"俄罗斯", "007"},
        {"南非", "0027"},
        {"关岛", "001671"},
        {"中国-台湾", "00886"},
    };
    for (const auto& [label, code] : cases)
        EXPECT_EQ(table.codeOf(QString::fromUtf8(label)), QString::fromUtf8(code)) << label;
    // The table's -1 and an empty code are both sent as 0086, the code of 中国; a real code passes
    // unchanged.
    for (const auto& [given, sent] : {std::pair<const char*, const char*>{"-1", "0086"}, {"", "0086"}, {"001", "001"}})
        EXPECT_EQ(MobileAreaNumberService::requestCode(QString::fromLatin1(given)), QString::fromLatin1(sent));
}

// Pictures in a temporary folder, of known sizes and colours.
class Pictures : public ::testing::Test {
protected:
    TempDir folder;
    QString picture(const char* name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_ARGB32);
        // PNG keeps colours exactly, so the pixel checks can compare for equality.
        image.fill(colour);
        const QString path = QString::fromStdString(folder.path()) + "/" + name;
        image.save(path);
        return path;
    }
    static QFont font(int pixelSize) {
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(pixelSize);
        return font;
    }
    // The lowest row in [top, bottom) that holds a pixel other than white.
    static int lowestInk(const QImage& image, int top, int bottom) {
        // Searching from the bottom makes the first hit the answer. A range without ink gives -1,
        // which fails the lower bounds in the test.
        for (int y = bottom - 1; y >= top; --y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) return y;
        return -1;
    }
};

TEST_F(Pictures, InvitationPictureHasTheBandAndItsThreeLines) {
    User user;
    user.nickName = QStringLiteral("读者甲");
    user.invitationCode = QStringLiteral("ABC234");
    user.defaultInvitationSize = QStringLiteral("512M");
    InvitImageService service(picture("back.png", {600, 400}, Qt::blue), picture("qr.png", {100, 100}, Qt::red), &user);
    // The application family is installed and draws the Chinese texts itself.
    ASSERT_EQ(QFontInfo(font(35)).family(), QStringLiteral("WenQuanYi Micro Hei"));
    ASSERT_TRUE(QFontMetrics(font(35)).inFont(QChar(0x9080)));  // 邀
    std::unique_ptr<QImage> image(service.makeInvtImage(font(45), font(35)));
    // The width is the background's; the height is its 400 plus a band of 260 below it.
    ASSERT_EQ(image->size(), QSize(600, 660));
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
    EXPECT_EQ(image->pixel(10, 10), qRgb(0, 0, 255));
    // The second picture: 30 from the right edge, reaching 40 up into the background.
    EXPECT_EQ(image->pixel(600 - 30 - 100, 360), qRgb(255, 0, 0));
    EXPECT_EQ(image->pixel(600 - 30, 360), qRgb(0, 0, 255));
    EXPECT_EQ(image->pixel(600 - 31, 459), qRgb(255, 0, 0));
    EXPECT_EQ(image->pixel(600 - 30 - 101, 420), qRgb(255, 255, 255));
    // Each line sits on its baseline: ink reaches down to it (descenders a little more).
    const int descent35 = QFontMetrics(font(35)).descent();
    const int descent45 = QFontMetrics(font(45)).descent();
    // The baselines are at 460, 535 and 590. Each search begins just below the lowest row that
    // descenders of the line above can reach, so ink of one line is not taken for the next.
    const int name = lowestInk(*image, 400 + 60 - 45, 400 + 60 + descent45 + 1);
    EXPECT_GE(name, 455);
    const int first = lowestInk(*image, 461 + descent45, 535 + descent35 + 1);
    EXPECT_GE(first, 530);
    EXPECT_LE(first, 535 + descent35);
    const int second = lowestInk(*image, 536 + descent35, 660);
    EXPECT_GE(second, 585);
    EXPECT_LE(second, 590 + descent35);
}

TEST_F(Pictures, NameStripPutsTheSubtitleAfterTheNamesNormalWidth) {
    SoftWareNameService service;
    std::unique_ptr<QImage> image(service.makeImage(picture("icon.png", {40, 40}, Qt::green),
                                                    QStringLiteral("Lumenary"), QStringLiteral("#000000"),
                                                    QStringLiteral("阅读"), QStringLiteral("#FF0000"),
                                                    QStringLiteral("#FFFFFF"), QStringLiteral("WenQuanYi Micro Hei")));
    ASSERT_EQ(image->size(), QSize(240, 40));
    EXPECT_EQ(image->pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(image->pixel(239, 0), qRgb(255, 255, 255));
    QFont normal(QStringLiteral("WenQuanYi Micro Hei"));
    normal.setPixelSize(20);
    // Icon width, name width and a gap of 17 are added up. With a name 90 wide the subtitle would
    // start at 147, and a first red column from 147 to 151 would pass.
    const int subtitleStart = 40 + QFontMetrics(normal, image.get()).horizontalAdvance(QStringLiteral("Lumenary")) + 17;
    // Columns are searched from left to right, and the outer loop stops once a column is found.
    // Smoothed glyph edges mix red with white and may miss the thresholds, hence the few pixels of
    // tolerance below.
    int firstRed = -1;
    for (int x = 0; x < image->width() && firstRed < 0; ++x)
        for (int y = 0; y < image->height(); ++y)
            if (qRed(image->pixel(x, y)) > 200 && qGreen(image->pixel(x, y)) < 80) {
                firstRed = x;
                break;
            }
    EXPECT_GE(firstRed, subtitleStart);
    EXPECT_LE(firstRed, subtitleStart + 4);
}

TEST_F(Pictures, DrawnPicturesAreInTheResources) {
    const std::pair<const char*, QSize> pictures[] = {
        {":/icon/icon/phone.png", {24, 24}},      {":/icon/icon/password.png", {24, 24}},
        {":/icon/icon/checkCode.png", {24, 24}},  {":/icon/icon/men.png", {24, 24}},
        {":/reader/reader/invt.png", {600, 400}}, {":/apppic/apppic/QR.jpg", {132, 132}},
    };
    // A missing or unreadable resource gives a null image of size 0 by 0, which matches none of
    // the sizes.
    for (const auto& [path, size] : pictures) EXPECT_EQ(QImage(QString::fromLatin1(path)).size(), size) << path;
}

}  // namespace
