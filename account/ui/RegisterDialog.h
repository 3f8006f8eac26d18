#pragma once

#include "app/foundation/window/Dialog.h"

#include <QList>
#include <QString>

class Button;
class LineEdit;
class QComboBox;
class QTimer;

// The registration dialog, which in reset mode serves to reset a password:
// phone with its area code, check code with its button and countdown,
// nickname (register mode), password, confirmation, invitation code (register
// mode) and the submit button. It owns its widgets, its area-code rows and its
// countdown; whoever runs it wires the buttons.
class RegisterDialog : public Dialog {
    Q_OBJECT
public:
    RegisterDialog(const QString& fontFamily, bool registerMode);

    const bool registerMode;
    QComboBox* areaBox;
    LineEdit* phoneEdit;
    LineEdit* checkCodeEdit;
    Button* checkCodeButton;
    // Null in reset mode.
    LineEdit* nickNameEdit = nullptr;
    LineEdit* passwordEdit;
    LineEdit* confirmEdit;
    // Null in reset mode.
    LineEdit* invitationEdit = nullptr;
    Button* submitButton;
    // Stops with the dialog.
    QTimer* countdown;
    int remainingSeconds = 0;
    // Register mode: the warning about an empty invitation code was shown and
    // the next submit goes through.
    bool invitationWarningShown = false;

    // The code of the chosen row, as the table has it ("-1" for no place).
    QString areaCode() const;
    // The code of a row.
    QString codeAt(int row) const;

private:
    QList<QString> areaLabels;
    QList<QString> areaCodes;
};
