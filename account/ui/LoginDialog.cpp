/*
 * Fills the shared account frame with two field rows, a pair of buttons and a link, then sets the
 * keyboard behaviour. The fields and buttons are public members: the caller connects the buttons
 * and reads the fields when one is clicked. Nothing here checks the input or contacts the server.
 */
#include "account/ui/LoginDialog.h"

#include "account/ui/AccountDialogParts.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using Parts = AccountDialogParts;

LoginDialog::LoginDialog(const QString& fontFamily, const QString& phone) : Dialog(nullptr) {
    const QFont fieldFont = Parts::font(fontFamily, 13);
    // The returned layout belongs to the panel in grid row 2; whatever is added to it stacks
    // downward in the order of the calls.
    QVBoxLayout* rows = Parts::makeFrame(this, QSize(550, 300), false, 450, 10, Qt::AlignHCenter, {1, 2, 5, 1, 1});
    phoneEdit = Parts::makeEdit(QStringLiteral("请输入您的手机号"), fieldFont, false);
    Parts::addFieldRow(rows, QStringLiteral(":/icon/icon/phone.png"), QStringLiteral("手机"),
                       Qt::AlignLeft | Qt::AlignVCenter, phoneEdit, fieldFont, true);
    passwordEdit = Parts::makeEdit(QStringLiteral("请输入您的密码"), fieldFont, true);
    Parts::addFieldRow(rows, QStringLiteral(":/icon/icon/password.png"), QStringLiteral("密码"), Qt::AlignCenter,
                       passwordEdit, fieldFont, false);

    const QFont buttonFont = Parts::font(fontFamily, 18, 50);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(20);
    registerButton = new Button;
    registerButton->setText(QStringLiteral("注   册"));
    registerButton->setFont(buttonFont);
    registerButton->setFixedSize(180, 40);
    registerButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #FFF; border:1px solid #2EBE60; color : #91979d; border-radius:3px;  } "));
    loginButton = new Button;
    loginButton->setText(QStringLiteral("登   录"));
    loginButton->setFont(buttonFont);
    // Only the height is fixed, so this button takes what the other leaves: 450 - 180 - 20 = 250
    // pixels.
    loginButton->setFixedHeight(40);
    loginButton->setStyleSheet(QStringLiteral("background: #2EBE60; border:none; color:#fff; border-radius:3px; "));
    buttons->addWidget(registerButton);
    buttons->addWidget(loginButton);
    rows->addLayout(buttons);

    auto* linkHolder = new QWidget;
    auto* linkLayout = new QHBoxLayout(linkHolder);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    findPasswordButton = new Button;
    findPasswordButton->setText(QStringLiteral("忘记密码"));
    findPasswordButton->setFixedSize(70, 20);
    findPasswordButton->setFont(Parts::font(fontFamily, 12));
    findPasswordButton->setStyleSheet(QStringLiteral("QPushButton { border:none; color : #1B67B5;  } "));
    linkLayout->addWidget(findPasswordButton);
    // The link goes into the dialog's own grid, in row 3 under the panel, not into the panel's
    // layout. The cast holds because makeFrame installed a QGridLayout; a different layout there
    // would make it undefined behaviour.
    static_cast<QGridLayout*>(layout())->addWidget(linkHolder, 3, 1, Qt::AlignRight | Qt::AlignTop);

    // Enter in either field clicks the sign-in button, so keyboard and mouse end in the same
    // handler.
    connect(passwordEdit, &QLineEdit::returnPressed, loginButton, &QPushButton::click, Qt::UniqueConnection);
    connect(phoneEdit, &QLineEdit::returnPressed, loginButton, &QPushButton::click, Qt::UniqueConnection);

    if (!phone.isEmpty()) {
        phoneEdit->setText(phone);
        passwordEdit->setFocus();
    } else {
        phoneEdit->setFocus();
    }
}
