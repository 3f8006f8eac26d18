/*
 * Builds the common frame of the account dialogs and the rows that go into it. makeFrame lays a
 * grid on the dialog and returns the panel's vertical layout; callers pass that layout to
 * addFieldRow, which appends rows from top to bottom. Widgets are made without a parent and get
 * one when they are added to a layout, so a piece that is never added stays with its caller.
 */
#include "account/ui/AccountDialogParts.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/window/WindowService.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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
    // The empty first column takes all spare width and so pushes the button to the right edge.
    grid->setColumnStretch(0, 1);
    grid->addWidget(close.button, 0, 1, closeAtTop ? Qt::AlignRight | Qt::AlignTop : Qt::AlignRight);
    // Closing accepts the dialog, so exec() returns Accepted here too; the result alone doesn't
    // tell a caller that the user gave up.
    QObject::connect(close.button, &QPushButton::clicked, dialog, &QDialog::accept);
    return strip;
}

QVBoxLayout* AccountDialogParts::makeFrame(QDialog* dialog, QSize size, bool closeAtTop, int panelWidth,
                                           int panelTopMargin, Qt::Alignment panelAlignment,
                                           std::initializer_list<int> rowStretches) {
    dialog->setWindowFlags(Qt::FramelessWindowHint);
    dialog->setFixedSize(size);
    dialog->setStyleSheet(DialogStyle);
    auto* grid = new QGridLayout(dialog);
    grid->setContentsMargins(1, 1, 1, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 5);
    grid->setColumnStretch(2, 1);
    int row = 0;
    // Stretches apply from row 0 on: {1, 2, 5, 1, 1} gives the panel's row 2 the 5.
    for (int stretch : rowStretches) grid->setRowStretch(row++, stretch);
    // The 2 pixels are the grid's left and right margins, which keep the dialog's border
    // uncovered: a dialog 550 wide gets a strip of 548.
    grid->addWidget(makeCloseStrip(dialog, size.width() - 2, closeAtTop), 0, 0, 1, 3, Qt::AlignTop);

    auto* panel = new QWidget;
    panel->setFixedWidth(panelWidth);
    panel->setStyleSheet(QStringLiteral("background: #fff"));
    panel->setContentsMargins(0, 0, 0, 0);
    auto* rows = new QVBoxLayout(panel);
    rows->setSpacing(0);
    rows->setContentsMargins(0, panelTopMargin, 0, 0);
    // Row 1 stays empty as a spacer. Rows from 3 on are free for the caller, who reaches this grid
    // through the dialog's layout().
    grid->addWidget(panel, 2, 1, panelAlignment);
    return rows;
}

QHBoxLayout* AccountDialogParts::addFieldRow(QVBoxLayout* rows, const QString& icon, const QString& label,
                                             Qt::Alignment labelAlignment, LineEdit* edit, const QFont& font,
                                             bool bottomLine) {
    QWidget* row = makeRow(bottomLine);
    auto* layout = new QHBoxLayout(row);
    // The order fixes the indexes in the returned layout: icon 0, label 1, input 2. A caller that
    // inserts at 2 puts its widget between label and input.
    layout->addWidget(makeIcon(icon));
    layout->addWidget(makeLabel(label, font, labelAlignment));
    layout->addWidget(edit);
    rows->addWidget(row);
    return layout;
}

QWidget* AccountDialogParts::makeRow(bool bottomLine) {
    auto* row = new QWidget;
    row->setFixedHeight(70);
    // Makes the bare QWidget paint the background and border of its style sheet.
    row->setAttribute(Qt::WA_StyledBackground);
    // The sheet names no widget type, so it reaches the row's children as well; icon, label and
    // input set border:none themselves, or each would draw its own line.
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
