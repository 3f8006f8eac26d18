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

// The run over the background at whole-pixel places 9 pixels apart, so
// neighbours overlap; stamped tells whether the copies drew it.
QImage drawn(const QImage& background, const QGlyphRun& glyphs, QColor colour, QPoint shift, bool* stamped)
{
    QVector<QPointF> positions;
    for (int i = 0; i < glyphs.glyphIndexes().size(); ++i) {
        positions.append(QPointF(4 + 9 * i, 30 + i % 3));
    }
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
                // The first draw makes the copies; the second and moved ones use them.
                for (const QPoint shift : {QPoint(), QPoint(), QPoint(1, -2), QPoint(2, 1), QPoint(3, -1)}) {
                    SCOPED_TRACE(QStringLiteral("format %1 face %2 %3 colour %4 shift %5,%6")
                                     .arg(format).arg(face.family).arg(face.size).arg(colour.name())
                                     .arg(shift.x()).arg(shift.y())
                                     .toStdString());
                    bool stamped = false;
                    const QImage copy = drawn(background, glyphs, colour, shift, &stamped);
                    EXPECT_TRUE(stamped);
                    EXPECT_EQ(copy, drawn(background, glyphs, colour, shift, nullptr));
                }
            }
        }
    }
}

TEST(GlyphStampTest, RunsItCannotCopyAreLeftToThePainter)
{
    const QGlyphRun glyphs = glyphsOf(QStringLiteral("中文"), "WenQuanYi Micro Hei", 18, false);
    const QVector<QPointF> inside = {QPointF(10, 30), QPointF(30, 30)};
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
