/*
 * Builds a parentless dialog that this object alone deletes, in its destructor or when make is
 * called again. Before the first make, exec gives false and show does nothing.
 */
#include "app/foundation/window/FunctionDialog.h"

#include "app/foundation/system/SystemService.h"
#include "app/foundation/widget/GridLayout.h"
#include "app/foundation/window/WindowService.h"

#include <QDialog>

FunctionDialog::~FunctionDialog() { delete dialog; }

void FunctionDialog::make(QLayout* content, QString style, QSize* fixedSize) {
    // The old layout and its widgets go with the old dialog, so content must not be the layout
    // passed before.
    delete dialog;
    dialog = new QDialog(nullptr);
    dialog->setWindowFlags(Qt::FramelessWindowHint);
    if (fixedSize) dialog->setFixedSize(*fixedSize);
    if (SystemService::getOSName() == SystemService::Windows) {
        dialog->setAttribute(Qt::WA_TranslucentBackground);
        auto* grid = new GridLayout(5, 0);
        dialog->setLayout(grid);
        auto* inner = new QWidget;
        WindowService::dropShadowWindow(inner);
        inner->setLayout(content);
        // The style is the braced part of a rule: "{ color: red; }" becomes " QWidget { color:
        // red; }", which also matches the widgets inside.
        inner->setStyleSheet(" QWidget " + style);
        grid->addWidget(inner, 0, 0);
    } else {
        dialog->setLayout(content);
        dialog->setStyleSheet(" QDialog " + style);
    }
}

bool FunctionDialog::exec() { return dialog && dialog->exec() != 0; }

void FunctionDialog::show() {
    if (dialog) dialog->show();
}
