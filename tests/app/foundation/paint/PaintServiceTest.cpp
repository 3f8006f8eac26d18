#include "app/foundation/paint/PaintService.h"

#include "app/foundation/paint/FallbackFont.h"
#include "app/foundation/paint/StampTarget.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// A white canvas with a painter and the wrapper on it; finish() ends painting.
class Canvas {
public:
    explicit Canvas(int size = 20) : image(size, size, QImage::Format_RGB32) {
        image.fill(kWhite);
        painter = std::make_unique<QPainter>(&image);
        paint = std::make_unique<PaintService>(painter.get());
    }
    const QImage& finish() {
        paint.reset();
        painter->end();
        return image;
    }
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<PaintService> paint;
};

TEST(PaintServiceTest, TextStyleSetsEveryAttributeAndKeepsTheFamilyWithoutANewOne) {
    Canvas canvas;
    QString family("DejaVu Sans");
    canvas.paint->setTextStyle(18, true, true, true, true, &family);
    QFont font = canvas.paint->getTextFont();
    EXPECT_EQ(font.pixelSize(), 18);
    EXPECT_EQ(font.weight(), 75);
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_EQ(font.style(), QFont::StyleItalic);
    EXPECT_EQ(font.family(), family);
    EXPECT_EQ(canvas.painter->font().family(), family);
    EXPECT_EQ(canvas.painter->font().pixelSize(), 18);
    EXPECT_TRUE(canvas.painter->font().italic());

    QString empty;
    canvas.paint->setTextStyle(11, false, false, false, false, &empty);
    font = canvas.paint->getTextFont();
    EXPECT_EQ(font.family(), family);
    EXPECT_EQ(font.weight(), 50);
    EXPECT_FALSE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    EXPECT_EQ(font.style(), QFont::StyleNormal);
    canvas.paint->setTextStyle(12, false, false, false, false, nullptr);
    EXPECT_EQ(canvas.paint->getTextFont().family(), family);
    EXPECT_EQ(canvas.painter->font().pixelSize(), 12);
}

TEST(PaintServiceTest, FillRectangleCoversExactlyItsPixels) {
    Canvas canvas;
    canvas.paint->setPen(QPen(Qt::NoPen));
    QColor red(kRed);
    canvas.paint->setFillColor(&red);
    canvas.paint->fillRectangle(2, 3, 5, 4);
    const QImage& image = canvas.finish();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 6;
            EXPECT_EQ(image.pixel(x, y), inside ? kRed : kWhite) << x << "," << y;
        }
    }
}

TEST(PaintServiceTest, NullFillColourKeepsThePaintersBrush) {
    Canvas canvas;
    canvas.painter->setBrush(QBrush(QColor(kBlue)));
    canvas.paint->setPen(QPen(Qt::NoPen));
    canvas.paint->setFillColor(nullptr);
    canvas.paint->fillRectangle(0, 0, 10, 10);
    EXPECT_EQ(canvas.finish().pixel(5, 5), kBlue);
}

TEST(PaintServiceTest, TextColourBecomesThePenOfLinesAndText) {
    Canvas canvas(40);
    QColor green(kGreen);
    canvas.paint->setTextColor(&green);
    EXPECT_EQ(canvas.painter->pen().color(), green);
    canvas.paint->drawLine(0, 2, 39, 2);
    canvas.paint->setTextStyle(20, true, false, false, false, nullptr);
    canvas.paint->drawString(QPointF(2, 36), "\xE4\xB8\xAD");  // one CJK character in UTF-8
    const QImage& image = canvas.finish();
    int greenish = 0;
    for (int y = 10; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) greenish += qGreen(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 100;
    }
    EXPECT_GT(greenish, 5);  // the text was drawn, in the text colour
    EXPECT_LT(qRed(image.pixel(20, 2)), 200);  // the line crosses row 2
}

TEST(PaintServiceTest, PicturesDrawScaledAndInParts) {
    QImage source(4, 4, QImage::Format_RGB32);
    source.fill(kRed);
    for (int y = 0; y < 4; ++y) source.setPixel(2, y, kGreen), source.setPixel(3, y, kGreen);
    QPixmap pixmap = QPixmap::fromImage(source);

    Canvas canvas(30);
    canvas.paint->drawImage(0, 0, 8, 8, &pixmap);                  // whole picture, doubled
    canvas.paint->drawImagePart(10, 0, &pixmap, QRect(2, 0, 2, 4));  // the green half at its size
    canvas.paint->drawImage(QRect(20, 0, 4, 8), QRect(0, 0, 2, 4), &pixmap);  // the red half, stretched
    canvas.paint->drawQImage(QRect(0, 20, 4, 4), QRect(0, 0, 4, 4), &source);
    canvas.paint->drawImage(0, 0, 1, 1, nullptr);  // nothing to draw, no crash
    const QImage& image = canvas.finish();
    EXPECT_EQ(image.pixel(1, 1), kRed);
    EXPECT_EQ(image.pixel(6, 6), kGreen);
    EXPECT_EQ(image.pixel(8, 8), kWhite);
    EXPECT_EQ(image.pixel(10, 0), kGreen);
    EXPECT_EQ(image.pixel(11, 3), kGreen);
    EXPECT_EQ(image.pixel(12, 0), kWhite);
    EXPECT_EQ(image.pixel(23, 7), kRed);
    EXPECT_EQ(image.pixel(24, 0), kWhite);
    EXPECT_EQ(image.pixel(0, 20), kRed);
    EXPECT_EQ(image.pixel(3, 23), kGreen);
}

// A see-through picture at its own size over pixels of every sort gives them
// what the painter's own drawing of it into its rectangle gives, in the
// painter's hints, and leaves the hints as they were.
TEST(PaintServiceTest, APictureAtItsOwnSizeBlendsAsThePaintersDrawingOfIt) {
    QImage picture(64, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int alpha = (x * 4 + y * 37) % 256;
            picture.setPixel(x, y, qPremultiply(qRgba(x * 4, 255 - y * 30, (x * y) % 256, alpha)));
        }
    }
    const QPixmap pixmap = QPixmap::fromImage(picture);
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const QPoint shift : {QPoint(), QPoint(3, -2)}) {
            SCOPED_TRACE(QStringLiteral("format %1 shift %2,%3").arg(format).arg(shift.x()).arg(shift.y()).toStdString());
            const QImage background = StampTarget::noise(QSize(80, 20), format);
            QImage expected = background.copy();
            {
                QPainter painter(&expected);
                painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform |
                                       QPainter::Antialiasing);
                painter.translate(shift);
                painter.drawPixmap(QRect(5, 7, 64, 8), pixmap);
            }
            QImage image = background.copy();
            QPainter painter(&image);
            painter.translate(shift);
            PaintService paint(&painter);
            QPixmap drawn = pixmap;
            paint.drawImage(5, 7, 64, 8, &drawn);
            EXPECT_TRUE(paint.getPainter()->testRenderHint(QPainter::SmoothPixmapTransform));
            painter.end();
            EXPECT_EQ(image, expected);
        }
    }
}

TEST(PaintServiceTest, CirclesAndRoundedRectanglesFillTheirInsideOnly) {
    Canvas canvas(40);
    canvas.paint->setPen(QPen(Qt::NoPen));
    QColor blue(kBlue);
    canvas.paint->setFillColor(&blue);
    canvas.paint->fillCircle(0, 0, 20, 20);
    canvas.paint->drawRoundRect(QRectF(20, 20, 20, 20), 50, 50, Qt::RelativeSize);
    const QImage& image = canvas.finish();
    EXPECT_EQ(image.pixel(10, 10), kBlue);
    EXPECT_EQ(image.pixel(0, 0), kWhite);   // outside the circle
    EXPECT_EQ(image.pixel(30, 30), kBlue);
    EXPECT_EQ(image.pixel(20, 20), kWhite); // a rounded corner
    EXPECT_EQ(image.pixel(30, 21), kBlue);
}

// Characters of many kinds: Latin, accented, Greek, Cyrillic, punctuation,
// CJK, the soft hyphen, a lone combining mark, a zero-width space, a private-use
// and a four-byte character no font here has, a tab, a space, a digit.
const std::vector<std::string> kCharacters = {
    "A", "g", "\xC3\xA9", "\xCE\xA9", "\xD0\x96", "\xE2\x80\x9D", "\xE2\x80\x94", "\xE4\xB8\xAD",
    "\xE6\x96\x87", "\xE3\x80\x81", "\xEF\xBC\x8C", "\xC2\xAD", "\xCC\x81", "\xE2\x80\x8B",
    "\xEE\x80\x80", "\xF0\x9F\x98\x80", "\t", " ", "7", "fi", "\xFF"};

struct Style {
    const char* family;
    int size;
    bool bold, underline, italic, strikeOut;
};

// The font the wrapper builds for a text style, with its fallback face.
QFont fontOf(const Style& s) {
    QFont font;
    font.setPixelSize(s.size);
    font.setWeight(s.bold ? QFont::Bold : QFont::Normal);
    font.setUnderline(s.underline);
    font.setStrikeOut(s.strikeOut);
    font.setStyle(s.italic ? QFont::StyleItalic : QFont::StyleNormal);
    FallbackFont::setFamily(font, s.family);
    return font;
}

// Each character in its own colour step, at the positions a layout gives,
// with a rectangle drawn over the middle one after it: through the wrapper,
// and with drawText straight on the painter.
QImage drawLine(const Style& style, QPointF shift, bool wrapped) {
    QImage image(560, 60, QImage::Format_ARGB32);
    image.fill(kWhite);
    QPainter qp(&image);
    qp.translate(shift);
    PaintService paint(&qp);  // sets the render hints in both cases
    QString family(style.family);
    if (wrapped) {
        paint.setTextStyle(style.size, style.bold, style.underline, style.italic, style.strikeOut, &family);
    } else {
        qp.setFont(fontOf(style));
    }
    for (std::size_t i = 0; i < kCharacters.size(); ++i) {
        QColor colour = i % 6 < 3 ? QColor(16, 16, 16) : QColor(0, 0, 200);
        const QPointF at(4 + 26 * static_cast<int>(i), 40);
        if (wrapped) {
            paint.setTextColor(&colour);
            paint.drawString(at, kCharacters[i]);
        } else {
            qp.setPen(QPen(colour));
            qp.drawText(at, QString::fromStdString(kCharacters[i]));
        }
        if (i == kCharacters.size() / 2) {
            QColor green(kGreen);
            if (wrapped) {
                paint.setPen(QPen(Qt::NoPen));
                paint.setFillColor(&green);
                paint.fillRectangle(static_cast<int>(at.x()) + 2, 30, 8, 8);
            } else {
                qp.setPen(QPen(Qt::NoPen));
                qp.setBrush(green);
                qp.drawRect(QRect(static_cast<int>(at.x()) + 2, 30, 8, 8));
            }
        }
    }
    return image;
}

TEST(PaintServiceTest, CharactersDrawPixelForPixelAsDrawTextDrawsThem) {
    const Style styles[] = {
        {"WenQuanYi Micro Hei", 18, false, false, false, false},
        {"WenQuanYi Micro Hei", 25, true, false, false, false},
        {"WenQuanYi Micro Hei", 12, false, false, true, false},
        {"WenQuanYi Micro Hei", 18, true, true, true, false},  // underlined
        {"WenQuanYi Micro Hei", 18, false, false, false, true},  // struck out
        {"DejaVu Serif", 18, false, false, false, false},  // CJK from a fallback font
        {"DejaVu Sans", 20, true, false, true, false},
        {"No Such Family", 16, false, false, false, false},
    };
    for (const Style& style : styles) {
        for (QPointF shift : {QPointF(0, 0), QPointF(3, 5)}) {
            // Characters are drawn with drawText, then laid out, then from
            // the glyphs found.
            for (int round = 0; round < 3; ++round) {
                EXPECT_EQ(drawLine(style, shift, true), drawLine(style, shift, false))
                    << style.family << " " << style.size << " bold " << style.bold << " italic " << style.italic
                    << " shift " << shift.x() << " round " << round;
            }
        }
    }
}

TEST(PaintServiceTest, DrawingOnThePainterComesAfterTheCharactersBeforeIt) {
    Canvas canvas(40);
    QString family("DejaVu Sans");
    canvas.paint->setTextStyle(30, true, false, false, false, &family);
    QColor black(Qt::black);
    canvas.paint->setTextColor(&black);
    canvas.paint->drawString(QPointF(-100, -100), "H");  // known from now on: the next ones wait
    canvas.paint->drawString(QPointF(5, 32), "H");
    canvas.paint->getPainter()->fillRect(QRect(0, 0, 40, 40), QColor(kRed));
    canvas.paint->drawString(QPointF(5, 32), "H");
    canvas.paint->flush();
    canvas.painter->fillRect(QRect(0, 0, 40, 20), QColor(kBlue));
    const QImage& image = canvas.finish();
    EXPECT_EQ(image.pixel(1, 38), kRed);    // the first H is under the red square
    EXPECT_EQ(image.pixel(1, 1), kBlue);    // the blue band is over the second H
    int dark = 0;
    for (int x = 0; x < 40; ++x) dark += qRed(image.pixel(x, 28)) < 100;
    EXPECT_GT(dark, 3);  // the second H shows below the band
}

}  // namespace

namespace {

// A mark the reading font leaves out is drawn from the fallback font, with a
// real glyph in place of the empty box.
TEST(FallbackFontTest, AMarkTheReadingFontLacksComesFromTheFallback)
{
    QFont font;
    font.setPixelSize(18);
    FallbackFont::setFamily(font, QStringLiteral("WenQuanYi Micro Hei"));
    QTextLayout layout(QString(QChar(0x301C)), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.front().rawFont().familyName(), FallbackFont::family());
    ASSERT_EQ(runs.front().glyphIndexes().size(), 1);
    EXPECT_NE(runs.front().glyphIndexes().front(), 0u) << "no empty box";

    // The painter draws it: ink on the canvas.
    Canvas canvas(40);
    QString family = QStringLiteral("WenQuanYi Micro Hei");
    canvas.paint->setTextStyle(18, false, false, false, false, &family);
    QColor black(Qt::black);
    canvas.paint->setTextColor(&black);
    canvas.paint->drawString(QPointF(5, 25), "\u301C");
    const QImage& drawn = canvas.finish();
    int ink = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) ink += drawn.pixel(x, y) != kWhite ? 1 : 0;
    }
    EXPECT_GT(ink, 0);
}

// A face without a bold one is made bold by the font engine; from 64 pixels
// on the raster engine draws glyphs as outlines and would leave that bold
// out, so large headings would come out regular. Both ways a character is
// drawn (laid out as text the first time, from the glyph cache later) keep it.
TEST(PaintServiceTest, MadeUpBoldStaysBoldAtLargeSizes) {
    QString family = QStringLiteral("WenQuanYi Micro Hei");
    const auto ink = [&family](int size, bool bold, bool fromCache) {
        Canvas canvas(size * 4);
        canvas.paint->setTextStyle(size, bold, false, false, false, &family);
        QColor black(Qt::black);
        canvas.paint->setTextColor(&black);
        if (fromCache) canvas.paint->prepareGlyph("\u7B2C");
        canvas.paint->drawString(QPointF(size / 2, size * 2), "\u7B2C");
        const QImage& drawn = canvas.finish();
        int dark = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) dark += qGray(drawn.pixel(x, y)) < 128 ? 1 : 0;
        }
        return dark;
    };
    for (const int size : {48, 80}) {
        for (const bool fromCache : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (fromCache ? " from the glyph cache" : " laid out"));
            const int regular = ink(size, false, fromCache);
            const int bold = ink(size, true, fromCache);
            ASSERT_GT(regular, 0);
            EXPECT_GT(bold, regular * 115 / 100);
        }
    }
}

}  // namespace
