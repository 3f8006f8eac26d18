#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QMouseEvent;
class QWidget;

// Lets a frameless window be moved by dragging its title band and resized by
// dragging its edges, with the matching cursors. Installed as the window's
// event filter, it sees only events sent to the window itself.
class WindowCommonService : public QObject {
    Q_OBJECT
public:
    // Edges the pointer can be over.
    enum Direction { None = 0, Left = 1, Top = 2, Right = 3, Bottom = 4 };

    // A minimum dimension of -1 means none. handleMouseMove also treats plain
    // mouse moves (hover moves always count, also those over child widgets, so
    // the window gets hover events); resizable allows edge drags.
    WindowCommonService(QWidget* window, int titleHeight, int margin, bool handleMouseMove,
                        bool resizable, QSize minimumSize);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // For the window's own double-click handler: in the title band a
    // maximized window is shown normal, any other maximized.
    void mouseDoublePressEvent(QMouseEvent* event);
    void mouseReleaseEvent(QMouseEvent* event);
    void clear();
    void clearCursor();
    // The edge the hover rule gives for a local point; changes nothing.
    int canResizeNow(QPoint point) const;

    int getDirection() const { return direction; }
    bool isMoving() const { return moving; }
    bool isResizing() const { return resizing; }

private:
    void press(QPoint local, QPoint global);
    void pointerMove(QPoint local, QPoint global);
    void resizeBy(QPoint local);
    void release();
    int hoverDirection(QPoint local) const;

    QWidget* widget;
    QRect availableGeometry;
    int titleHeight;
    int margin;
    QSize minimumSize;
    QPoint pressPos;
    QPoint lastPos;
    bool moving = false;
    bool resizing = false;
    int direction = None;
    bool handleMouseMove;
    bool resizable;
    // Qt follows every plain mouse move with a hover move at the same local
    // position, computed before the move was handled; with both handled, that
    // echo would apply one pointer motion twice.
    bool echoPending = false;
    QPoint echoPos;
};
