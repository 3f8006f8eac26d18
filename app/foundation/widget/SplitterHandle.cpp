#include "app/foundation/widget/SplitterHandle.h"

#include "app/foundation/widget/Splitter.h"

SplitterHandle::SplitterHandle(Qt::Orientation orientation, Splitter* splitter)
    : QSplitterHandle(orientation, splitter), owner(splitter) {}

void SplitterHandle::setHandlerEnabled() { setEnabled(true); }

void SplitterHandle::setHandlerDisabled() { setEnabled(false); }

void SplitterHandle::mousePressEvent(QMouseEvent* event) { owner->mousePress(event); }

void SplitterHandle::mouseReleaseEvent(QMouseEvent* event) { owner->mouseRelease(event); }
