/*
 * Makes the splitter's handles, disabled at first, and passes their presses and releases on as
 * signals.
 */
#include "app/foundation/widget/Splitter.h"

#include "app/foundation/widget/SplitterHandle.h"

Splitter::Splitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {}

QSplitterHandle* Splitter::createHandle() {
    // QSplitter asks for a handle as a widget is added, so enabling has no effect before that.
    lastHandle = new SplitterHandle(orientation(), this);
    lastHandle->setHandlerDisabled();
    return lastHandle;
}

void Splitter::setHandlerEnabled() {
    if (lastHandle) lastHandle->setHandlerEnabled();
}

void Splitter::setHandlerDisabled() {
    if (lastHandle) lastHandle->setHandlerDisabled();
}

void Splitter::mousePress(QMouseEvent* event) { emit pressHandlerMouse(event); }

void Splitter::mouseRelease(QMouseEvent* event) { emit releaseHandlerMouse(event); }

// Empty handlers leave the event accepted, so the parent does not get it either.
void Splitter::mousePressEvent(QMouseEvent*) {}
void Splitter::mouseReleaseEvent(QMouseEvent*) {}
void Splitter::mouseDoubleClickEvent(QMouseEvent*) {}
void Splitter::mouseMoveEvent(QMouseEvent*) {}
