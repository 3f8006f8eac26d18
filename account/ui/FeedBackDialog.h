#pragma once

#include "app/foundation/window/FunctionDialog.h"

class Button;
class LineEdit;
class QTextEdit;

// The feedback dialog: the message, the contact and "提 交". It owns its
// widgets; whoever runs it wires the submit button.
class FeedBackDialog : public FunctionDialog {
public:
    // contact fills the contact field (empty for the guest).
    FeedBackDialog(const QString& fontFamily, const QString& contact);

    QTextEdit* textEdit;
    LineEdit* contactEdit;
    Button* submitButton;
};
