#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QRectF>

class MindNode;

// The curve from a node's parent to the node and the line under the node, in
// canvas pixels: the curve leaves the parent at its outer lower corner (or the
// root's centre) and meets the node's underline at its inner end.
class NodeLineGeometry {
public:
    static NodeLineGeometry make(const MindNode* node, const MindNode* parent);

    QPainterPath curve() const;
    // The rectangle around the curve's points and the underline.
    QRectF bounds() const;

    QPoint start;
    QPoint end;
    QPoint control1;
    QPoint control2;
    QPoint underlineFrom;
    QPoint underlineTo;
};
