/*
 * Makes four small labels on one parent widget, places them around a rectangle and tells which of
 * them a point falls on. The labels start hidden and let mouse events through to the parent, so
 * the parent does the hit test itself through moveDirection, in its own coordinates.
 */
#include "mindmap/view/TextAreaSizeMarkService.h"

#include <QLabel>

namespace {

QLabel* makeMark(QWidget* parent, QSize size) {
    auto* mark = new QLabel(parent);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setFixedSize(size);
    mark->hide();
    return mark;
}

}  // namespace

TextAreaSizeMarkService::TextAreaSizeMarkService(QWidget* parent)
    : leftMark(makeMark(parent, markSize)),
      rightMark(makeMark(parent, markSize)),
      topMark(makeMark(parent, markSize)),
      bottomMark(makeMark(parent, markSize)) {}

void TextAreaSizeMarkService::show() {
    for (QLabel* mark : {leftMark, rightMark, topMark, bottomMark}) {
        mark->show();
        mark->raise();
    }
}

void TextAreaSizeMarkService::hide() {
    for (QLabel* mark : {leftMark, rightMark, topMark, bottomMark}) mark->hide();
}

void TextAreaSizeMarkService::setMarkStyleSheet(const QString& styleSheet) {
    for (QLabel* mark : {leftMark, rightMark, topMark, bottomMark}) mark->setStyleSheet(styleSheet);
}

void TextAreaSizeMarkService::setMarkPosition(const QRect& r) {
    // Half a mark, 3 pixels for a size of 6, so each mark straddles its edge. For a rectangle at
    // (10, 10) of 100 by 40, the left mark goes to (7, 28), the right to (106, 28), the top to
    // (57, 7) and the bottom to (57, 46).
    const int h = markSize.width() / 2;
    const int y = r.top() + (r.height() - h) / 2;
    const int x = r.left() + r.width() / 2 - h;
    leftMark->move(r.left() - h, y);
    rightMark->move(r.right() - h, y);
    topMark->move(x, r.top() - h);
    bottomMark->move(x, r.bottom() - h);
}

int TextAreaSizeMarkService::moveDirection(QPoint p) const {
    for (int direction : {LeftMark, RightMark, TopMark, BottomMark}) {
        // A hidden mark keeps its geometry and still matches here. Where marks overlap on a small
        // rectangle, the first in this order wins.
        if (mark(direction)->geometry().contains(p)) return direction;
    }
    return None;
}

QLabel* TextAreaSizeMarkService::mark(int direction) const {
    switch (direction) {
    case LeftMark: return leftMark;
    case RightMark: return rightMark;
    case TopMark: return topMark;
    case BottomMark: return bottomMark;
    default: return nullptr;
    }
}
