/*
 * Decides where copied pixels can stand in for drawing again, and helps to make and check such
 * copies. openArea tests the painter's state step by step and turns the usable device area into
 * painter coordinates, drawnPixels trims a clear image to what was drawn on it, and noise builds a
 * repeatable opaque background. The only thing kept between calls is the tile that noise copies
 * from.
 */
#include "app/foundation/paint/StampTarget.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool wholePixels(qreal value) { return value == std::floor(value); }

}  // namespace

QRect StampTarget::openArea(QPainter* painter)
{
    QPaintEngine* engine = painter->paintEngine();
    // The cast to QImage below holds only for a device of type Image, so the type is tested first.
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return {};
    }
    const auto* image = static_cast<const QImage*>(engine->paintDevice());
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) {
        return {};
    }
    const QTransform& device = painter->deviceTransform();
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0 ||
        painter->hasClipping() || device.type() > QTransform::TxTranslate || !wholePixels(device.dx()) ||
        !wholePixels(device.dy())) {
        return {};
    }
    QRect area = image->rect();
    const QRegion system = engine->systemClip();
    // An empty system clip means none is set; one made of several rectangles cannot be returned as
    // a single QRect.
    if (!system.isEmpty()) {
        if (system.rectCount() != 1) {
            return {};
        }
        area &= system.boundingRect();
    }
    // With the painter moved 10 pixels right, the image's left edge lies at x -10 in its
    // coordinates.
    return area.translated(-static_cast<int>(device.dx()), -static_cast<int>(device.dy()));
}

QRect StampTarget::drawnPixels(const QImage& image, QRect within)
{
    within &= image.rect();
    // Bounds kept as numbers: a rectangle's union per drawn pixel cost more
    // than the scan.
    int left = within.right() + 1;
    int right = within.left() - 1;
    int top = within.bottom() + 1;
    int bottom = within.top() - 1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = within.left();
        while (first <= within.right() && line[first] == 0) {
            ++first;
        }
        if (first > within.right()) {
            continue;
        }
        // Needs no lower bound: line[first] is not 0, so the scan stops there at the latest.
        int end = within.right();
        while (line[end] == 0) {
            --end;
        }
        left = std::min(left, first);
        right = std::max(right, end);
        top = std::min(top, y);
        bottom = y;
    }
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage StampTarget::noise(QSize size, QImage::Format format)
{
    // A tile of random pixels made once, repeated: every copy made is checked
    // over noise, and drawing each pixel anew cost more than the check.
    constexpr int TileWidth = 256;
    constexpr int TileHeight = 64;
    static const std::vector<QRgb> tile = [] {
        std::vector<QRgb> pixels(TileWidth * TileHeight);
        quint32 state = 0x9E3779B9u;
        for (QRgb& pixel : pixels) {
            state = state * 1664525u + 1013904223u;
            // Full alpha makes the value valid as a premultiplied pixel too, whatever its colour
            // bits.
            pixel = state | 0xff000000u;
        }
        return pixels;
    }();
    QImage image(size, format);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Row 70 repeats tile row 6; a row of 300 pixels takes 256 from it, then 44.
        const QRgb* from = tile.data() + (y % TileHeight) * TileWidth;
        for (int x = 0; x < image.width(); x += TileWidth) {
            std::memcpy(line + x, from, sizeof(QRgb) * std::min(TileWidth, image.width() - x));
        }
    }
    return image;
}
