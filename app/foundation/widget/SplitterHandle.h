#pragma once

#include <QSplitterHandle>

class QMouseEvent;
class Splitter;

// A handle that reports presses and releases through its splitter's signals,
// after the toolkit's own handling of them.
class SplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    SplitterHandle(Qt::Orientation orientation, Splitter* splitter);

    void setHandlerEnabled();
    void setHandlerDisabled();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Splitter* owner;
};
