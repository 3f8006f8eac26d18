#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

// A frameless widget that resizes itself from its edges and corners: bands
// 10 pixels wide along the edges split it into a 3 x 3 grid of zones
// (row 10/20/30 + column 1/2/3); dragging any zone but the middle one moves
// that zone's edges with the pointer.
class WidgetResize : public QWidget {
    Q_OBJECT
public:
    explicit WidgetResize(QWidget* parent = nullptr);

    // The zone under a local point.
    int zoneAt(QPoint local) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int Band = 10;
    static constexpr int MinWidth = 200;
    static constexpr int MinHeight = 300;

    bool dragging = false;
    int zone = 22;
    QRect pressGeometry;
    QPoint pressGlobal;
};
