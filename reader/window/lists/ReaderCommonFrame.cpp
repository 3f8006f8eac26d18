/*
 * Turns mouse entry into a signal, without calling QFrame's own handler.
 */
#include "reader/window/lists/ReaderCommonFrame.h"

ReaderCommonFrame::ReaderCommonFrame(QWidget* parent) : QFrame(parent) {}

void ReaderCommonFrame::enterEvent(QEvent* event) { emit enter(event); }
