/*
 * Replaces QDialog's handling of keys, resizing, closing and window-state changes with signals;
 * other changes still go to the base class. Each event signal passes the handler's own event, so a
 * receiver has to act on it, or ignore it, during the emission.
 */
#include "app/foundation/window/Dialog.h"

#include <QEvent>
#include <QKeySequence>
#include <QShortcut>

Dialog::Dialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::FramelessWindowHint);
    setMouseTracking(true);
    setEnabled(true);
    setSizeGripEnabled(true);
}

void Dialog::setShortcut(QString key, const char* slot, bool autoRepeat) {
    auto* shortcut = new QShortcut(QKeySequence(key, QKeySequence::NativeText), this);
    shortcut->setAutoRepeat(autoRepeat);
    // Matched by name at run time: slot must name a slot of the object's actual class, or the
    // connection fails with only a warning.
    connect(shortcut, SIGNAL(activated()), this, slot);
}

void Dialog::keyPressEvent(QKeyEvent* event) { emit keyPress(event); }

void Dialog::keyReleaseEvent(QKeyEvent* event) { emit keyRelease(event); }

void Dialog::resizeEvent(QResizeEvent* event) { emit resizeDialog(event); }

void Dialog::closeEvent(QCloseEvent* event) { emit windowsClose(event); }

void Dialog::changeEvent(QEvent* event) {
    if (event->type() != QEvent::WindowStateChange) {
        QDialog::changeEvent(event);
        return;
    }
    // Compared as a whole: a minimized window, or one both minimized and maximized, reports
    // nothing.
    const Qt::WindowStates state = windowState();
    if (state == Qt::WindowMaximized)
        emit windowsMax();
    else if (state == Qt::WindowFullScreen)
        emit windowFullScreen();
    else if (state == Qt::WindowNoState)
        emit windowsNormal();
}
