/*
 * Checks that a line drawn by LineStamp has exactly the pixels QPainter::drawLine() gives, and
 * that lines it cannot handle are refused with the image untouched. drawn() renders one line over
 * a copy of a noisy background, through the stamp or, given a null flag, through the painter
 * alone, and the tests compare the images. draw() returns false to leave the line to its caller.
 */
#include "app/foundation/paint/LineStamp.h"

#include "app/foundation/paint/StampTarget.h"

#include <QImage>
#include <QLine>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A background of every sort of pixel, so each blended value is checked.
QImage noise(QImage::Format format) { return StampTarget::noise(QSize(120, 90), format); }

// The line over the background, stamped or drawn by the painter; stamped
// tells whether the stamp drew it.
QImage drawn(const QImage& background, const QPen& pen, const QLine& line, bool* stamped, QPoint shift)
{
    // A deep copy, so the same background serves every later comparison.
    QImage image = background.copy();
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(shift);
    painter.setPen(pen);
    if (stamped != nullptr) {
        *stamped = LineStamp::draw(&painter, line);
    }
    // A refused line is drawn by the painter, as a caller would do it. The images then match
    // anyway, so tests must check the flag as well.
    if (stamped == nullptr || !*stamped) {
        painter.drawLine(line);
    }
    return image;
}

TEST(LineStampTest, AStampedLineHasTheDrawnLinesPixels)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage background = noise(format);
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
        for (qreal width : {0.0, 1.0, 2.0, 3.0, 5.0}) {
            for (Qt::PenCapStyle cap : {Qt::SquareCap, Qt::FlatCap, Qt::RoundCap}) {
                QPen pen(QColor(30, 140, 220), width);
                pen.setCapStyle(cap);
                // Both directions of horizontal and vertical lines, then one a single pixel long
                // and one whose ends coincide. All stay inside the 120 by 90 image: the topmost
                // end, at 12, moved up by 2 and widened by 2.5 for the widest pen, reaches 7.5.
                for (const QLine& line : {QLine(10, 20, 100, 20), QLine(100, 30, 10, 30), QLine(40, 12, 40, 75),
                                          QLine(50, 75, 50, 12), QLine(20, 60, 21, 60), QLine(30, 70, 30, 70)}) {
                    // The first draw makes the copy; the second and a moved one use it.
                    for (const QPoint shift : {QPoint(), QPoint(), QPoint(3, -2)}) {
                        SCOPED_TRACE(QStringLiteral("format %1 width %2 cap %3 line %4,%5-%6,%7 shift %8,%9")
                                         .arg(format).arg(width).arg(cap)
                                         .arg(line.x1()).arg(line.y1()).arg(line.x2()).arg(line.y2())
                                         .arg(shift.x()).arg(shift.y())
                                         .toStdString());
                        bool stamped = false;
                        const QImage copy = drawn(background, pen, line, &stamped, shift);
                        // Even the first draw must come from the stamp.
                        EXPECT_TRUE(stamped);
                        EXPECT_EQ(copy, drawn(background, pen, line, nullptr, shift));
                    }
                }
            }
        }
    }
}

TEST(LineStampTest, LinesItCannotCopyAreLeftToThePainter)
{
    // One painter serves all the refusals, so each setting is put back before the next is tried;
    // otherwise an earlier one could be the cause.
    QImage image = noise(QImage::Format_RGB32);
    const QImage before = image.copy();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    EXPECT_FALSE(LineStamp::draw(&painter, QLine(10, 10, 50, 40)));  // slanted
    EXPECT_FALSE(LineStamp::draw(&painter, QLine(-5, 10, 50, 10)));  // out of the image
    painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
    EXPECT_FALSE(LineStamp::draw(&painter, QLine(10, 10, 50, 10)));  // see-through
    painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::DashLine));
    EXPECT_FALSE(LineStamp::draw(&painter, QLine(10, 10, 50, 10)));
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    // The clip ends at x = 30 and would cut the line, which runs from 10 to 50.
    painter.setClipRect(0, 0, 30, 30);
    EXPECT_FALSE(LineStamp::draw(&painter, QLine(10, 10, 50, 10)));
    painter.setClipping(false);
    painter.setOpacity(0.5);
    EXPECT_FALSE(LineStamp::draw(&painter, QLine(10, 10, 50, 10)));
    painter.end();
    // A refusal must leave no pixels behind, since the caller then draws the whole line and would
    // blend over them.
    EXPECT_EQ(image, before);
}

}  // namespace
