#include "account/ui/LoginDialog.h"

#include "account/ui/AccountDialogParts.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using Parts = AccountDialogParts;

LoginDialog::LoginDialog(const QString& fontFamily, const QString& phone) : Dialog(nullptr) {
    setWindowFlags(Qt::FramelessWindowHint);
    setFixedSize(550, 300);
    setStyleSheet(Parts::DialogStyle);
    const QFont fieldFont = Parts::font(fontFamily, 13);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 5);
    grid->setColumnStretch(2, 1);
    grid->addWidget(Parts::makeCloseStrip(this, width() - 2, false), 0, 0, 1, 3, Qt::AlignTop);

    auto* panel = new QWidget;
    panel->setFixedWidth(450);
    panel->setStyleSheet(QStringLiteral("background: #fff"));
    panel->setContentsMargins(0, 0, 0, 0);
    auto* rows = new QVBoxLayout(panel);
    rows->setSpacing(0);
    rows->setContentsMargins(0, 10, 0, 0);

    QWidget* phoneRow = Parts::makeRow(true);
    auto* phoneLayout = new QHBoxLayout(phoneRow);
    phoneLayout->addWidget(Parts::makeIcon(QStringLiteral(":/icon/icon/phone.png")));
    phoneLayout->addWidget(Parts::makeLabel(QStringLiteral("手机"), fieldFont, Qt::AlignLeft | Qt::AlignVCenter));
    phoneEdit = Parts::makeEdit(QStringLiteral("请输入您的手机号"), fieldFont, false);
    phoneLayout->addWidget(phoneEdit);
    rows->addWidget(phoneRow);

    QWidget* passwordRow = Parts::makeRow(false);
    auto* passwordLayout = new QHBoxLayout(passwordRow);
    passwordLayout->addWidget(Parts::makeIcon(QStringLiteral(":/icon/icon/password.png")));
    passwordLayout->addWidget(Parts::makeLabel(QStringLiteral("密码"), fieldFont, Qt::AlignCenter));
    passwordEdit = Parts::makeEdit(QStringLiteral("请输入您的密码"), fieldFont, true);
    passwordLayout->addWidget(passwordEdit);
    rows->addWidget(passwordRow);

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
    loginButton->setFixedHeight(40);
    loginButton->setStyleSheet(QStringLiteral("background: #2EBE60; border:none; color:#fff; border-radius:3px; "));
    buttons->addWidget(registerButton);
    buttons->addWidget(loginButton);
    rows->addLayout(buttons);
    grid->addWidget(panel, 2, 1, Qt::AlignHCenter);

    auto* linkHolder = new QWidget;
    auto* linkLayout = new QHBoxLayout(linkHolder);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    findPasswordButton = new Button;
    findPasswordButton->setText(QStringLiteral("忘记密码"));
    findPasswordButton->setFixedSize(70, 20);
    findPasswordButton->setFont(Parts::font(fontFamily, 12));
    findPasswordButton->setStyleSheet(QStringLiteral("QPushButton { border:none; color : #1B67B5;  } "));
    linkLayout->addWidget(findPasswordButton);
    grid->addWidget(linkHolder, 3, 1, Qt::AlignRight | Qt::AlignTop);

    const int stretches[] = {1, 2, 5, 1, 1};
    for (int row = 0; row < 5; ++row) grid->setRowStretch(row, stretches[row]);

    connect(passwordEdit, &QLineEdit::returnPressed, loginButton, &QPushButton::click, Qt::UniqueConnection);
    connect(phoneEdit, &QLineEdit::returnPressed, loginButton, &QPushButton::click, Qt::UniqueConnection);

    if (!phone.isEmpty()) {
        phoneEdit->setText(phone);
        passwordEdit->setFocus();
    } else {
        phoneEdit->setFocus();
    }
}
