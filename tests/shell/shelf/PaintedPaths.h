#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QSizeF>

#include <vector>

// A paint device that keeps the size of every path filled on it with a
// visible brush and draws nothing: a widget rendered onto it shows which
// grounds were filled as paths. Rectangles, text and pictures are not paths
// here.
class PaintedPaths : public QPaintDevice, public QPaintEngine {
public:
    explicit PaintedPaths(QSize size) : QPaintEngine(QPaintEngine::AllFeatures), size(size) {}

    QPaintEngine* paintEngine() const override { return const_cast<PaintedPaths*>(this); }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawPath(const QPainterPath& path) override {
        const QBrush brush = state->brush();
        if (brush.style() != Qt::NoBrush && brush.color().alpha() != 0) sizes.push_back(path.boundingRect().size());
    }
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}

    std::vector<QSizeF> sizes;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return size.width();
        case PdmHeight: return size.height();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    QSize size;
};
