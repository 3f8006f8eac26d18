#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

// Synthetic pointer input for widget tests on the offscreen platform, sent
// straight to one widget (through its event filters). Global positions are
// given explicitly where they matter, since the offscreen cursor has no
// meaningful position.
namespace SyntheticInput {

bool press(QWidget* widget, QPoint local, QPoint global, Qt::MouseButton button = Qt::LeftButton);
bool press(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton);
bool move(QWidget* widget, QPoint local, QPoint global, Qt::MouseButtons buttons = Qt::LeftButton);
bool move(QWidget* widget, QPoint local, Qt::MouseButtons buttons = Qt::LeftButton);
bool release(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton);
bool doubleClick(QWidget* widget, QPoint local);
bool hoverMove(QWidget* widget, QPoint local);
void enter(QWidget* widget);
void leave(QWidget* widget);
// Sends a context-menu request and closes whatever pop-up it opened; returns
// that pop-up (null when none opened).
QWidget* contextMenu(QWidget* widget, QPoint local);

}  // namespace SyntheticInput
