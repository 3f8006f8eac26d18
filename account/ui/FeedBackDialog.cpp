/*
 * Lays out the feedback form in a grid that make() puts into the dialog: a strip with the submit
 * and close buttons on top, the message and contact fields below. The constructor wires only
 * closing and the Enter key. Sending is left to whoever connects to submitButton and reads
 * textEdit and contactEdit.
 */
#include "account/ui/FeedBackDialog.h"

#include "account/ui/AccountDialogParts.h"
#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/window/WindowService.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

FeedBackDialog::FeedBackDialog(const QString& fontFamily, const QString& contact) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    QSize size(450, 550);
    make(grid, QStringLiteral("{ background:#CCCCCC;  border:0px;  border-radius:0px; }"), &size);

    auto* strip = new QWidget;
    strip->setFixedSize(400, 60);
    strip->setStyleSheet(QStringLiteral("QWidget  { background:transparent; border:0px; } "));
    auto* stripGrid = new QGridLayout(strip);
    submitButton = Button::makeSingleToolButton(QStringLiteral("提 交"), QString(), QSize(80, 30));
    submitButton->setStyleSheet(
        QStringLiteral("QPushButton { background:#2EBE60;  border:0px;  border-radius:3px; color:#FFF; }"));
    const QPixmap picture = PixmapService::makeScaledPixmap(QString::fromLatin1(WindowService::WinClosePicture));
    const IconButton close = Button::makeToolButton(picture.size(), QStringLiteral("cancelLogin"), QString(), strip);
    close.label->setPixmap(picture);
    // A plain QDialog clicks its default button on Enter: only the contact
    // field's own Enter may submit, and only once.
    submitButton->setAutoDefault(false);
    close.button->setAutoDefault(false);
    stripGrid->addWidget(submitButton, 0, 0, Qt::AlignLeft);
    stripGrid->addWidget(close.button, 0, 1, Qt::AlignRight | Qt::AlignTop);
    // Column 0 takes the spare width, so submit stays at the left edge and close at the right.
    stripGrid->setColumnStretch(0, 1);
    // Closing accepts the dialog, so an Accepted result doesn't mean that feedback was submitted.
    QObject::connect(close.button, &QPushButton::clicked, getDialog(), &QDialog::accept);
    // Spans all three columns, since the strip's 400 pixels would not fit the middle one's share
    // of a 450-pixel dialog; centred, it lines up with the content below.
    grid->addWidget(strip, 0, 0, 1, 3, Qt::AlignTop | Qt::AlignHCenter);

    const QFont font = AccountDialogParts::font(fontFamily, 18);
    auto* content = new QWidget;
    content->setFixedWidth(400);
    content->setStyleSheet(QStringLiteral("QWidget  { background:transparent;  border:0px; } "));
    content->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Appends to the column at once, so the order of the calls and of the addWidget lines between
    // them is the order on screen.
    auto addLabel = [&](const QString& text, const QString& style) {
        auto* label = new QLabel(text);
        label->setFont(font);
        label->setStyleSheet(style);
        column->addWidget(label);
    };
    addLabel(QStringLiteral("意见反馈内容"), QStringLiteral("QLabel  { border:none; color: #575757; border:0px; } "));
    textEdit = new QTextEdit;
    // Pasted formatted text arrives as plain text.
    textEdit->setAcceptRichText(false);
    textEdit->setFont(font);
    textEdit->setFixedSize(400, 260);
    textEdit->setAlignment(Qt::AlignLeft);
    textEdit->setPlaceholderText(QStringLiteral("请输入您的反馈, 需要6个字以上"));
    textEdit->setStyleSheet(
        QStringLiteral("QTextEdit {  border: 1px solid #e7e7e7; color: #575757; background:#fff; }"));
    column->addWidget(textEdit);
    addLabel(QStringLiteral("联系方式"), QStringLiteral("QLabel  {  border:none; color: #575757; border:0px;   } "));
    contactEdit = new LineEdit;
    contactEdit->setFont(font);
    contactEdit->setFixedHeight(50);
    contactEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    contactEdit->setPlaceholderText(QStringLiteral("请输入您的联系方式: QQ/Email/手机号"));
    contactEdit->setStyleSheet(
        QStringLiteral("QLineEdit {  border:1px solid #e7e7e7; color: #91979d; background:#fff;padding-Left:5px;  } "));
    // With an empty contact the placeholder stays visible.
    contactEdit->setText(contact);
    column->addWidget(contactEdit);
    grid->addWidget(content, 3, 1, Qt::AlignTop);

    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 5);
    grid->setColumnStretch(2, 1);
    // Six rows for two widgets: the strip in row 0 and the content in row 3, whose 5 of 10 parts
    // give it half of the stretch. The other rows only space them, so moving the content means
    // moving the 5 as well.
    const int stretches[] = {1, 1, 1, 5, 1, 1};
    for (int row = 0; row < 6; ++row) grid->setRowStretch(row, stretches[row]);

    // Enter goes through click(), so it takes the same path as the mouse and does nothing while
    // the button is disabled. In the message field Enter just starts a new line.
    QObject::connect(contactEdit, &QLineEdit::returnPressed, submitButton, &QPushButton::click, Qt::UniqueConnection);
    textEdit->setFocus();
}
