#include "account/ui/AccountDialogParts.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/window/WindowService.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>

const QString AccountDialogParts::DialogStyle =
    QStringLiteral(" QDialog { background: #FFFFFF; border: 1px solid #D7D7D7; }");
const QString AccountDialogParts::FieldStyle = QStringLiteral("border:none; color: #91979d");

QFont AccountDialogParts::font(const QString& family, int pixelSize, int weight) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QWidget* AccountDialogParts::makeCloseStrip(QDialog* dialog, int width, bool closeAtTop) {
    auto* strip = new QWidget;
    strip->setFixedSize(width, 60);
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(0, 0, 0, 0);
    const QPixmap picture = PixmapService::makeScaledPixmap(QString::fromLatin1(WindowService::WinClosePicture));
    const IconButton close = Button::makeToolButton(picture.size(), QStringLiteral("cancelLogin"), QString(), strip);
    close.label->setPixmap(picture);
    grid->setColumnStretch(0, 1);
    grid->addWidget(close.button, 0, 1, closeAtTop ? Qt::AlignRight | Qt::AlignTop : Qt::AlignRight);
    QObject::connect(close.button, &QPushButton::clicked, dialog, &QDialog::accept);
    return strip;
}

QWidget* AccountDialogParts::makeRow(bool bottomLine) {
    auto* row = new QWidget;
    row->setFixedHeight(70);
    row->setAttribute(Qt::WA_StyledBackground);
    if (bottomLine) row->setStyleSheet(QStringLiteral("border-bottom:1px solid #DBDBDB;background: #fff; "));
    return row;
}

QLabel* AccountDialogParts::makeIcon(const QString& picture) {
    auto* icon = new QLabel;
    icon->setFixedSize(24, 24);
    icon->setStyleSheet(QStringLiteral("QLabel { border:none; } "));
    icon->setPixmap(PixmapService::makeScaledPixmap(picture, QSize(24, 24)));
    return icon;
}

QLabel* AccountDialogParts::makeLabel(const QString& text, const QFont& font, Qt::Alignment alignment) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setStyleSheet(FieldStyle);
    return label;
}

LineEdit* AccountDialogParts::makeEdit(const QString& placeholder, const QFont& font, bool password) {
    auto* edit = new LineEdit;
    edit->setFont(font);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setPlaceholderText(placeholder);
    edit->setStyleSheet(FieldStyle);
    if (password) edit->setEchoMode(QLineEdit::Password);
    return edit;
}
