/*
 * Turns the rectangles, sides and line thicknesses of a node and its parent into fixed points. The
 * curve and its bounds are derived from those points alone, so a geometry must be made again once
 * either node changes.
 */
#include "mindmap/view/NodeLineGeometry.h"

#include "mindmap/model/LineStyle.h"
#include "mindmap/model/MindNode.h"

#include <algorithm>
#include <cstdlib>

// Both nodes must be non-null, so the root has no geometry of its own.
NodeLineGeometry NodeLineGeometry::make(const MindNode* node, const MindNode* parent) {
    NodeLineGeometry g;
    const QRect& p = parent->rect;
    const QRect& n = node->rect;
    const bool right = node->orientation == MindNode::Right;
    if (parent->orientation == MindNode::Root) {
        g.start = QPoint((p.left() + p.right()) / 2, (p.top() + p.bottom()) / 2);
    } else {
        g.start = QPoint(right ? p.right() : p.left(), p.bottom() + parent->lineStyle->thickness);
    }
    g.end = QPoint(right ? n.left() : n.right(), n.bottom() + node->lineStyle->thickness);
    // Integer division comes first: 50 px apart gives d = 16 and an offset of 24, about halfway.
    const int d = std::abs(g.end.x() - g.start.x()) / 3;
    const double offset = right ? d * 1.5 : -d * 1.5;
    const int cx = int(g.start.x() + offset);
    g.control1 = QPoint(cx, p.top() > n.top() ? g.start.y() + 5 : g.start.y() - 5);
    g.control2 = QPoint(cx, g.end.y() + 5);
    g.underlineFrom = QPoint(n.left(), g.end.y());
    g.underlineTo = QPoint(n.right(), g.end.y());
    return g;
}

QPainterPath NodeLineGeometry::curve() const {
    QPainterPath path(start);
    path.cubicTo(control1, control2, end);
    return path;
}

QRectF NodeLineGeometry::bounds() const {
    // A cubic curve stays within the hull of its end and control points, so their extremes enclose
    // it.
    int left = start.x(), right = start.x(), top = start.y(), bottom = start.y();
    for (const QPoint& p : {end, control1, control2, underlineFrom, underlineTo}) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right + 1, bottom + 1));
}
