#pragma once

#include <QObject>

class QWidget;

// Takes the X server's read of a shown frame out of the next paint. After a
// frame is flushed from the shared-memory image of an X window's backing
// store, the toolkit waits, before painting over that part of the image
// again, until the server has read it: a round trip to the server at the
// start of the next frame, a page turn's included. Once the event loop comes
// back after a frame, a paint of the widget's area that draws nothing begins
// and ends there: the wait is taken while the reader reads, and the next
// frame starts painting at once.
// Only for opaque X windows, where beginning a paint leaves the pixels as
// they are.
class IdleFrameSync : public QObject {
public:
    explicit IdleFrameSync(QWidget* widget);

    // A frame of the widget is being painted; it is flushed when the paint is over.
    void framePainted();

private:
    void settle();

    QWidget* widget;
    bool xcb;
    bool posted = false;
};
