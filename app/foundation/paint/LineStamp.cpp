#include "app/foundation/paint/LineStamp.h"

#include <QImage>
#include <QLine>
#include <QPaintEngine>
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

bool wholePixels(qreal value) { return value == std::floor(value); }

// Room around the line for its width and its antialiased edges.
int marginOf(const QPen& pen) { return static_cast<int>(std::ceil(std::max<qreal>(pen.widthF(), 1) / 2)) + 2; }

// The smallest rectangle holding every pixel drawn on the clear image.
QRect drawnPixels(const QImage& image)
{
    QRect drawn;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != 0) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    return drawn;
}

// The painter's state leaves the line's blend a pixel-wise source-over of its
// coverage-weighted colour into a 32-bit image.
bool stampable(QPainter* painter, const QPen& pen)
{
    QPaintEngine* engine = painter->paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return false;
    }
    const QImage::Format format = static_cast<QImage*>(engine->paintDevice())->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) {
        return false;
    }
    const QTransform& device = painter->deviceTransform();
    return painter->compositionMode() == QPainter::CompositionMode_SourceOver && painter->opacity() == 1.0 &&
           !painter->hasClipping() && device.type() <= QTransform::TxTranslate && wholePixels(device.dx()) &&
           wholePixels(device.dy()) && pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern &&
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
    const QRect drawn = drawnPixels(image);
    stamps.push_back({dx, dy, pen, hints, drawn.isEmpty() ? QImage() : image.copy(drawn), drawn.topLeft()});
    return stamps.back();
}

}  // namespace

bool LineStamp::draw(QPainter* painter, const QLine& line)
{
    const int dx = line.dx();
    const int dy = line.dy();
    if ((dx != 0 && dy != 0) || !stampable(painter, painter->pen())) {
        return false;
    }
    const QPen pen = painter->pen();
    const int margin = marginOf(pen);
    const QPoint at(std::min(line.x1(), line.x2()) - margin, std::min(line.y1(), line.y2()) - margin);
    const QRect area(at, QSize(std::abs(dx) + 2 * margin + 1, std::abs(dy) + 2 * margin + 1));
    // The whole copy lands inside the image and the system clip: the line is
    // not cut short, so its ends are drawn as in the copy.
    QPaintEngine* engine = painter->paintEngine();
    const QRect onDevice = painter->deviceTransform().mapRect(area);
    const QRect device(0, 0, engine->paintDevice()->width(), engine->paintDevice()->height());
    const QRegion system = engine->systemClip();
    if (!device.contains(onDevice) ||
        (!system.isEmpty() && (system.rectCount() != 1 || !system.boundingRect().contains(onDevice)))) {
        return false;
    }
    const Stamp& stamp = stampOf(painter, pen, dx, dy);
    if (!stamp.image.isNull()) {
        painter->drawImage(at + stamp.offset, stamp.image);
    }
    return true;
}
