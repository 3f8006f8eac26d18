#pragma once

#include "app/foundation/window/Dialog.h"

class Button;
class LineEdit;

// The sign-in dialog: phone and password rows, "注   册" and "登   录", and
// the "忘记密码" link. It owns its widgets; whoever runs it wires the buttons.
class LoginDialog : public Dialog {
    Q_OBJECT
public:
    // phone fills the phone field (the password field then takes the focus).
    LoginDialog(const QString& fontFamily, const QString& phone);

    LineEdit* phoneEdit;
    LineEdit* passwordEdit;
    Button* registerButton;
    Button* loginButton;
    Button* findPasswordButton;
};
