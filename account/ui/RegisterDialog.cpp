/*
 * One form serves two tasks, and registerMode, fixed at construction, decides which rows exist and
 * what the submit button says. The area-code box and the two lists behind it share row numbers,
 * which is how areaCode() turns the chosen row into a code. The constructor only builds and
 * connects Enter; the caller wires the buttons and uses the countdown, the remaining seconds and
 * the warning flag as its own state.
 */
#include "account/ui/RegisterDialog.h"

#include "account/ui/AccountDialogParts.h"
#include "account/ui/MobileAreaNumberService.h"
#include "app/foundation/system/SystemService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

using Parts = AccountDialogParts;

RegisterDialog::RegisterDialog(const QString& fontFamily, bool registerMode)
    : Dialog(nullptr), registerMode(registerMode), countdown(new QTimer(this)) {
    const QFont fieldFont = Parts::font(fontFamily, 13);
    QVBoxLayout* rows =
        Parts::makeFrame(this, QSize(500, 560), true, 400, 0, Qt::AlignTop | Qt::AlignHCenter, {1, 1, 10, 1});

    areaBox = new QComboBox;
    // Both lists are filled in parallel and kept as members, because the box holds only display
    // text and codeAt() needs the codes later.
    MobileAreaNumberService().initMobileAreaNumber(&areaLabels, &areaCodes);
    // Every row becomes an item, headings and blanks included, so that box index and list index
    // stay equal; skipping one would shift each later code. A place X with code 0044 shows as "X
    // -- 0044".
    for (int row = 0; row < areaLabels.size(); ++row)
        areaBox->addItem(areaCodes[row] == MobileAreaNumberService::NoCode
                             ? areaLabels[row]
                             : areaLabels[row] + QStringLiteral(" -- ") + areaCodes[row]);
    // Row 0 is the prompt, so areaCode() returns "-1" until a place is chosen.
    areaBox->setCurrentIndex(0);
    areaBox->setMaxVisibleItems(30);
    areaBox->setFixedSize(150, 50);
    areaBox->setFont(Parts::font(fontFamily, 12, 50));
    areaBox->setContentsMargins(0, 0, 0, 0);
    areaBox->setStyleSheet(QStringLiteral(
        " QComboBox { background: #fff;  border:none; color: #414141; selection-color: black; "
        "selection-background-color: darkgray; }  QComboBox::drop-down  { width: 0px; border:none; }  "
        "QComboBox::drop-arrow { width: 0px; border:none; }  QComboBox QAbstractItemView::item {  height: 20px; }"));
    // Only there do the item rows need a styled delegate to take the sheet's height.
    if (SystemService::getOSName() == SystemService::Windows)
        areaBox->setItemDelegate(new QStyledItemDelegate(areaBox));
    phoneEdit = Parts::makeEdit(QStringLiteral("请输入您的手机号"), fieldFont, false);
    // The fixed widths let the area box share the row: of the panel's 400 pixels, icon 24, box 150
    // and input 130 leave 96 for the label, spacing and margins.
    phoneEdit->setFixedWidth(130);
    Parts::addFieldRow(rows, QStringLiteral(":/icon/icon/phone.png"), QStringLiteral("手机"),
                       Qt::AlignLeft | Qt::AlignVCenter, phoneEdit, fieldFont, true)
        ->insertWidget(2, areaBox);

    // This row has a fourth cell for the button, so it is put together from the single parts in a
    // grid of its own.
    QWidget* codeRow = Parts::makeRow(true);
    auto* codeLayout = new QGridLayout(codeRow);
    codeLayout->addWidget(Parts::makeIcon(QStringLiteral(":/icon/icon/checkCode.png")), 0, 0);
    codeLayout->addWidget(Parts::makeLabel(QStringLiteral("验证码"), fieldFont, Qt::AlignCenter), 0, 1);
    checkCodeEdit = Parts::makeEdit(QStringLiteral("请输入验证码"), fieldFont, false);
    codeLayout->addWidget(checkCodeEdit, 0, 2);
    checkCodeButton = new Button;
    checkCodeButton->setText(QStringLiteral("获取验证码"));
    checkCodeButton->setFont(fieldFont);
    checkCodeButton->setStyleSheet(
        QStringLiteral("border:none; background: #2EBE60; padding: 8; color: #FFF; border-radius:3px; "));
    codeLayout->addWidget(checkCodeButton, 0, 3);
    rows->addWidget(codeRow);

    if (registerMode) {
        nickNameEdit = Parts::makeEdit(QStringLiteral("请输入您的昵称"), fieldFont, false);
        Parts::addFieldRow(rows, QStringLiteral(":/icon/icon/men.png"), QStringLiteral("昵称"), Qt::AlignCenter,
                           nickNameEdit, fieldFont, true);
    } else {
        // An empty row stands in for the nickname, so the password rows keep the same position in
        // both modes.
        rows->addWidget(Parts::makeRow(true));
    }
    passwordEdit = Parts::makeEdit(QStringLiteral("请输入您的密码"), fieldFont, true);
    Parts::addFieldRow(rows, QStringLiteral(":/icon/icon/password.png"), QStringLiteral("密码"), Qt::AlignCenter,
                       passwordEdit, fieldFont, true);
    confirmEdit = Parts::makeEdit(QStringLiteral("确认您的密码"), fieldFont, true);
    Parts::addFieldRow(rows, QStringLiteral(":/icon/icon/password.png"), QStringLiteral("确认密码"), Qt::AlignCenter,
                       confirmEdit, fieldFont, true);
    // Reset mode ends after the confirmation, and invitationEdit stays null; code that reads it
    // must test the mode or the pointer first.
    if (registerMode) {
        invitationEdit = Parts::makeEdit(QStringLiteral("(选填) 朋友邀请, 输入他的邀请码, 您将获得更多云端空间"),
                                         Parts::font(fontFamily, 11), false);
        Parts::addFieldRow(rows, QStringLiteral(":/icon/icon/password.png"), QStringLiteral("邀请码"), Qt::AlignCenter,
                           invitationEdit, fieldFont, false);
    }

    submitButton = new Button;
    submitButton->setContentsMargins(0, 0, 0, 0);
    submitButton->setFixedHeight(40);
    submitButton->setFont(Parts::font(fontFamily, 18, 75));
    submitButton->setStyleSheet(QStringLiteral("background: #2EBE60; border:none; color:#FFF; border-radius:3px; "));
    submitButton->setText(registerMode ? QStringLiteral("注  册") : QStringLiteral("开始找回"));
    rows->addWidget(submitButton);

    // nickNameEdit is null in reset mode, hence the test before connecting. The invitation field
    // is not in the list, so its Enter isn't connected to the submit button here.
    for (LineEdit* edit : {phoneEdit, checkCodeEdit, nickNameEdit, passwordEdit, confirmEdit})
        if (edit) connect(edit, &QLineEdit::returnPressed, submitButton, &QPushButton::click, Qt::UniqueConnection);
    phoneEdit->setFocus();
}

// With nothing selected the box reports index -1, and the result is then an empty text.
// MobileAreaNumberService::requestCode turns "-1" or an empty code into one a request can send.
QString RegisterDialog::areaCode() const {
    return codeAt(areaBox->currentIndex());
}

QString RegisterDialog::codeAt(int row) const {
    // value() returns an empty text for a row outside the list, where operator[] would be invalid.
    return areaCodes.value(row);
}
