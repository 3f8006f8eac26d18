#include "app/foundation/paint/GlyphStamp.h"

#include "app/foundation/paint/StampTarget.h"

#include "app/foundation/paint/FallbackFont.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// A background of every sort of pixel, so each blended value is checked.
QImage noise(QImage::Format format) { return StampTarget::noise(QSize(220, 70), format); }

// The glyphs of a text as a line lays it out in a face.
QGlyphRun glyphsOf(const QString& text, const char* family, int size, bool bold)
{
    QFont font;
    font.setPixelSize(size);
    font.setBold(bold);
    FallbackFont::setFamily(font, family);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns().front();
}

// Whole-pixel places, 9 pixels apart by default, so neighbours overlap.
QVector<QPointF> placesOf(const QGlyphRun& glyphs, int apart = 9)
{
    QVector<QPointF> positions;
    for (int i = 0; i < glyphs.glyphIndexes().size(); ++i) {
        positions.append(QPointF(4 + apart * i, 30 + i % 3));
    }
    return positions;
}

// The run over the background, in a paint of its own; stamped tells whether
// the copies drew it.
QImage drawn(const QImage& background, const QGlyphRun& glyphs, QColor colour, QPoint shift, bool* stamped,
             int apart = 9)
{
    const QVector<QPointF> positions = placesOf(glyphs, apart);
    GlyphStamp::startPaint();
    QImage image = background.copy();
    QPainter painter(&image);
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(shift);
    painter.setPen(colour);
    if (stamped != nullptr) {
        *stamped = GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(), positions);
    }
    if (stamped == nullptr || !*stamped) {
        QGlyphRun run = glyphs;
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    return image;
}

TEST(GlyphStampTest, AStampedRunHasTheDrawnRunsPixels)
{
    struct Face {
        const char* family;
        int size;
        bool bold;
        QString text;
    };
    const Face faces[] = {
        {"WenQuanYi Micro Hei", 18, false, QStringLiteral("中文排版，“引号”。写？（）")},
        {"WenQuanYi Micro Hei", 25, true, QStringLiteral("繁體字與標點：！")},
        {"WenQuanYi Micro Hei", 9, false, QStringLiteral("小字中文 ab")},
        {"DejaVu Sans", 20, false, QStringLiteral("Wjgy fi @#%&")},
        {"DejaVu Serif", 14, true, QStringLiteral("Ωжé—”")},
        {"Droid Sans Fallback", 18, false, QStringLiteral("〜日本語かな")},
    };
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage background = noise(format);
        for (const Face& face : faces) {
            const QGlyphRun glyphs = glyphsOf(face.text, face.family, face.size, face.bold);
            for (QColor colour : {QColor(16, 16, 16), QColor(3, 79, 205), QColor(255, 255, 255)}) {
                // The first paint meets the glyphs, the second makes the copies; later and moved ones use them.
                for (const QPoint shift : {QPoint(), QPoint(), QPoint(), QPoint(1, -2), QPoint(2, 1), QPoint(3, -1)}) {
                    SCOPED_TRACE(QStringLiteral("format %1 face %2 %3 colour %4 shift %5,%6")
                                     .arg(format).arg(face.family).arg(face.size).arg(colour.name())
                                     .arg(shift.x()).arg(shift.y())
                                     .toStdString());
                    bool stamped = false;
                    const QImage copy = drawn(background, glyphs, colour, shift, &stamped);
                    EXPECT_EQ(copy, drawn(background, glyphs, colour, shift, nullptr));
                    if (!stamped) {
                        bool again = false;
                        EXPECT_EQ(drawn(background, glyphs, colour, shift, &again), copy);
                        EXPECT_TRUE(again);
                    }
                }
            }
        }
    }
}

// Glyphs on a plain page take their values from what the blend gives over the
// page's colour in the pen's; pages show more colour pairs than are kept, and
// a pair met again after it made room for others must still be its own. A
// band of another colour under part of the run leaves some pixels over
// something else; a thin stripe through the glyphs' middles leaves their
// corners on the plain page and some of the pixels between over the stripe.
// Glyphs closer than their widths put rows of one over the pixels of the one
// before.
TEST(GlyphStampTest, AStampedRunOverAPlainPageHasTheDrawnRunsPixelsInEveryColourPair)
{
    const QGlyphRun glyphs = glyphsOf(QStringLiteral("排版引号写繁體字"), "WenQuanYi Micro Hei", 18, false);
    struct Pair {
        QColor text;
        QColor page;
    };
    // The same pen over several pages and several pens over the same page.
    const Pair pairs[] = {
        {QColor(16, 16, 16), QColor(255, 255, 255)}, {QColor(3, 79, 205), QColor(255, 255, 255)},
        {QColor(16, 16, 16), QColor(244, 236, 216)}, {QColor(230, 230, 230), QColor(30, 30, 30)},
        {QColor(90, 60, 30), QColor(244, 236, 216)}, {QColor(3, 79, 205), QColor(30, 30, 30)},
    };
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        // The first round meets the glyphs and makes the copies; the second finds each pair's values made
        // again after the others took their room.
        for (int round = 0; round < 3; ++round) {
            for (const Pair& pair : pairs) {
                for (const QRect band : {QRect(), QRect(47, 20, 61, 25), QRect(0, 24, 220, 2)}) {
                    for (const int apart : {20, 9}) {
                        SCOPED_TRACE(QStringLiteral("format %1 round %2 text %3 page %4 band %5 apart %6")
                                         .arg(format).arg(round).arg(pair.text.name(), pair.page.name())
                                         .arg(band.top()).arg(apart).toStdString());
                        QImage page(220, 70, format);
                        page.fill(pair.page);
                        if (!band.isNull()) {
                            QPainter(&page).fillRect(band, QColor(250, 220, 90));
                        }
                        bool stamped = false;
                        const QImage copy = drawn(page, glyphs, pair.text, QPoint(), &stamped, apart);
                        EXPECT_EQ(copy, drawn(page, glyphs, pair.text, QPoint(), nullptr, apart));
                        EXPECT_TRUE(stamped || round == 0);
                    }
                }
            }
        }
    }
}

TEST(GlyphStampTest, GlyphsAreCopiedOnlyOnceMetInAnEarlierPaintAndTheRestOfTheirRunIsDrawnFromCopies)
{
    // Glyphs no other test draws, in a size of their own.
    const QGlyphRun glyphs = glyphsOf(QStringLiteral("鬱鸞龘"), "WenQuanYi Micro Hei", 23, false);
    const QGlyphRun mixed = glyphsOf(QStringLiteral("鬱鸞龘麤"), "WenQuanYi Micro Hei", 23, false);
    QImage image = noise(QImage::Format_RGB32);
    const auto paint = [&](const QGlyphRun& run) {
        QPainter painter(&image);
        painter.setPen(QColor(0, 0, 0));
        return GlyphStamp::draw(&painter, run.rawFont(), run.glyphIndexes(), placesOf(run));
    };
    GlyphStamp::startPaint();
    const QImage before = image.copy();
    // However often met in its first paint, a glyph is left to the painter.
    EXPECT_FALSE(paint(glyphs));
    EXPECT_FALSE(paint(glyphs));
    EXPECT_EQ(image, before);
    GlyphStamp::startPaint();
    // A glyph not met before is drawn by the painter in its place in the run,
    // the others from their copies, each over the one before: the pixels are
    // the painter's run's, though the glyphs overlap.
    QImage byPainter = image.copy();
    {
        QPainter painter(&byPainter);
        painter.setPen(QColor(0, 0, 0));
        QGlyphRun run = mixed;
        run.setPositions(placesOf(mixed));
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    EXPECT_TRUE(paint(mixed));
    EXPECT_EQ(image, byPainter);
    EXPECT_TRUE(paint(glyphs));
    GlyphStamp::startPaint();
    EXPECT_TRUE(paint(mixed));
}

// A CJK book shows thousands of glyphs: those past the bound keep their
// coverage only, not their four bytes a pixel over the page.
TEST(GlyphStampTest, CopiesOverAPlainPageHoldAtMostAMebibyte)
{
    QString text;
    for (int i = 0; i < 480; ++i) {
        text.append(QChar(0x4E00 + i * 7));
    }
    const QGlyphRun glyphs = glyphsOf(text, "WenQuanYi Micro Hei", 40, false);
    QVector<QPointF> positions;
    for (int i = 0; i < glyphs.glyphIndexes().size(); ++i) {
        positions.append(QPointF(4 + 48 * (i % 20), 50 + 48 * (i / 20)));
    }
    // Met, copied, then drawn from the copies over the plain page.
    for (int paint = 0; paint < 3; ++paint) {
        GlyphStamp::startPaint();
        QImage page(1000, 1240, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setPen(QColor(16, 16, 16));
        EXPECT_EQ(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(), positions), paint > 0);
    }
    EXPECT_GT(GlyphStamp::plainBytesHeld(), std::size_t(900) << 10);
    EXPECT_LE(GlyphStamp::plainBytesHeld(), std::size_t(1) << 20);
}

TEST(GlyphStampTest, RunsItCannotCopyAreLeftToThePainter)
{
    const QGlyphRun glyphs = glyphsOf(QStringLiteral("中文"), "WenQuanYi Micro Hei", 18, false);
    const QVector<QPointF> inside = {QPointF(10, 30), QPointF(30, 30)};
    // The glyphs copied, met in one paint and again in the next: only the run keeps them from the copies.
    bool copied = false;
    for (int paints = 0; paints < 2; ++paints) {
        GlyphStamp::startPaint();
        QImage scratch = noise(QImage::Format_RGB32);
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor(0, 0, 0));
        copied = GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(), inside);
    }
    ASSERT_TRUE(copied);
    QImage image = noise(QImage::Format_RGB32);
    const QImage before = image.copy();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0, 0, 0));
    EXPECT_FALSE(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(),
                                  {QPointF(10.5, 30), QPointF(30, 30)}));  // off whole pixels
    EXPECT_FALSE(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(),
                                  {QPointF(10, 30), QPointF(212, 30)}));  // past the image's edge
    // At x = 0, on the image or in the painter's coordinates, a glyph is rendered otherwise.
    EXPECT_FALSE(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(),
                                  {QPointF(0, 30), QPointF(30, 30)}));
    painter.translate(-10, 0);
    EXPECT_FALSE(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(), {QPointF(10, 30), QPointF(30, 30)}));
    painter.resetTransform();
    painter.setPen(QColor(0, 0, 0, 128));
    EXPECT_FALSE(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(), inside));  // see-through
    painter.setPen(QPen(QBrush(Qt::black, Qt::Dense4Pattern), 1));
    EXPECT_FALSE(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(), inside));
    painter.setPen(QColor(0, 0, 0));
    painter.setClipRect(0, 0, 100, 60);
    EXPECT_FALSE(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(), inside));
    painter.setClipping(false);
    painter.setOpacity(0.5);
    EXPECT_FALSE(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(), inside));
    painter.setOpacity(1);
    painter.scale(2, 2);
    EXPECT_FALSE(GlyphStamp::draw(&painter, glyphs.rawFont(), glyphs.glyphIndexes(), inside));
    painter.end();
    EXPECT_EQ(image, before);

    // A 32-bit image whose pixels are not premultiplied blends otherwise.
    QImage straight(60, 60, QImage::Format_ARGB32);
    straight.fill(Qt::white);
    QPainter onStraight(&straight);
    onStraight.setPen(QColor(0, 0, 0));
    EXPECT_FALSE(GlyphStamp::draw(&onStraight, glyphs.rawFont(), glyphs.glyphIndexes(), inside));
}

}  // namespace
