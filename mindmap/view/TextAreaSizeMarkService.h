#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

// The four square marks on the middle of each edge of the selected node, by
// which the node is resized. They are children of the canvas.
class TextAreaSizeMarkService {
public:
    enum Direction { None = 0, LeftMark = 1, RightMark = 2, TopMark = 3, BottomMark = 4 };

    explicit TextAreaSizeMarkService(QWidget* parent);

    void show();
    void hide();
    void setMarkStyleSheet(const QString& styleSheet);
    void setMarkPosition(const QRect& r);
    // The mark whose rectangle (edges included) holds the point, where the marks were last placed.
    int moveDirection(QPoint p) const;

    QLabel* mark(int direction) const;

private:
    QSize markSize{6, 6};
    QLabel* leftMark;
    QLabel* rightMark;
    QLabel* topMark;
    QLabel* bottomMark;
};
