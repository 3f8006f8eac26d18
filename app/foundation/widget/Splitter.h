#pragma once

#include <QSplitter>

class QMouseEvent;
class SplitterHandle;

// A splitter whose handles start disabled: the owner enables dragging when it
// allows it, and hears about presses and releases of an enabled handle. The
// splitter's own mouse handlers do nothing.
class Splitter : public QSplitter {
    Q_OBJECT
public:
    Splitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Act on the most recently created handle only.
    void setHandlerEnabled();
    void setHandlerDisabled();

    // For a caller that forwards handle events itself.
    void mousePress(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);

signals:
    void pressHandlerMouse(QMouseEvent* event);
    void releaseHandlerMouse(QMouseEvent* event);

protected:
    QSplitterHandle* createHandle() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The handle created last; named apart from QSplitter::handle(int).
    SplitterHandle* lastHandle = nullptr;
};
