#include "app/foundation/paint/LineStamp.h"

#include "app/foundation/paint/StampTarget.h"

#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <vector>

namespace {

// A page's borders: top and bottom of one width, sides of a few heights.
constexpr std::size_t MaxStamps = 8;

struct Stamp {
    int dx;
    int dy;
    QPen pen;
    QPainter::RenderHints hints;
    QImage image;   // the drawn pixels only
    QPoint offset;  // of the image in the area the line was drawn in
};

// Room around the line for its width and its antialiased edges.
int marginOf(const QPen& pen) { return static_cast<int>(std::ceil(std::max<qreal>(pen.widthF(), 1) / 2)) + 2; }

// An opaque solid pen's line is blended as a pixel-wise source-over of its
// coverage-weighted colour.
bool stampable(const QPen& pen)
{
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern &&
           pen.brush().transform().isIdentity() && pen.color().alpha() == 255 && pen.widthF() <= 16;
}

const Stamp& stampOf(QPainter* painter, const QPen& pen, int dx, int dy)
{
    thread_local std::vector<Stamp> stamps;
    const QPainter::RenderHints hints = painter->renderHints();
    for (const Stamp& stamp : stamps) {
        if (stamp.dx == dx && stamp.dy == dy && stamp.hints == hints && stamp.pen == pen) {
            return stamp;
        }
    }
    if (stamps.size() >= MaxStamps) {
        stamps.erase(stamps.begin());
    }
    const int margin = marginOf(pen);
    QImage image(std::abs(dx) + 2 * margin + 1, std::abs(dy) + 2 * margin + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter drawn(&image);
        drawn.setRenderHints(hints);
        drawn.setPen(pen);
        const int x = margin + (dx < 0 ? -dx : 0);
        const int y = margin + (dy < 0 ? -dy : 0);
        drawn.drawLine(x, y, x + dx, y + dy);
    }
    const QRect drawn = StampTarget::drawnPixels(image, image.rect());
    stamps.push_back({dx, dy, pen, hints, drawn.isEmpty() ? QImage() : image.copy(drawn), drawn.topLeft()});
    return stamps.back();
}

}  // namespace

bool LineStamp::draw(QPainter* painter, const QLine& line)
{
    const int dx = line.dx();
    const int dy = line.dy();
    if ((dx != 0 && dy != 0) || !stampable(painter->pen())) {
        return false;
    }
    const QPen pen = painter->pen();
    const int margin = marginOf(pen);
    const QPoint at(std::min(line.x1(), line.x2()) - margin, std::min(line.y1(), line.y2()) - margin);
    const QRect area(at, QSize(std::abs(dx) + 2 * margin + 1, std::abs(dy) + 2 * margin + 1));
    // The whole copy lands inside the image and its clip: the line is not cut
    // short, so its ends are drawn as in the copy.
    if (!StampTarget::openArea(painter).contains(area)) {
        return false;
    }
    const Stamp& stamp = stampOf(painter, pen, dx, dy);
    if (!stamp.image.isNull()) {
        painter->drawImage(at + stamp.offset, stamp.image);
    }
    return true;
}
