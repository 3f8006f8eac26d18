/*
 * Overrides three mouse handlers with empty bodies, which leave the events accepted.
 */
#include "app/foundation/window/NOMouseDialog.h"

NOMouseDialog::NOMouseDialog(QWidget* parent) : QDialog(parent) { setEnabled(true); }

void NOMouseDialog::mousePressEvent(QMouseEvent*) {}
void NOMouseDialog::mouseMoveEvent(QMouseEvent*) {}
void NOMouseDialog::mouseReleaseEvent(QMouseEvent*) {}
