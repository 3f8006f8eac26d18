/*
 * Builds push buttons whose look comes from style sheets and from labels laid out inside them, and
 * swaps the cursor as the pointer enters and leaves. The borderless factories start from
 * makeBaseButton, while the text-only ones stack, a fuller overload calling a simpler one and
 * adding a font or a style sheet. Labels are made without a parent and come to belong to the
 * button through its layout. The pop-up menu is made by whatever asks for it first: an added
 * action, a style or a context-menu request.
 */
#include "app/foundation/widget/Button.h"

#include "app/foundation/pixmap/PixmapService.h"

#include "app/foundation/widget/HBoxLayout.h"
#include "app/foundation/widget/LabelHoverWidget.h"
#include "app/foundation/widget/QPushButtonService.h"
#include "app/foundation/widget/VBoxLayout.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>

namespace {

const char* const BorderlessButton = "QPushButton { border : none;}";
const char* const BorderlessLabel = "QLabel { border : none;}";

Button* makeBaseButton(QSize size, const QString& objectName, const QString& toolTip,
                       QWidget* parent) {
    // titleButton returns a button of fixed size without a parent, so the parent is set here,
    // before the factories add a layout or a style sheet.
    Button* button = QPushButtonService::titleButton(size);
    button->setParent(parent);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    return button;
}

}  // namespace

Button::Button(QWidget* parent) : QPushButton(parent) {}

QSize Button::sizeHint() const {
    const QSize fixed = minimumSize();
    // A fixed size shows as equal minimum and maximum. isEmpty is true when either side is 0 or
    // less, so a button fixed at 30 x 20 hints 30 x 20, while one fixed at 0 x 0, or free in
    // width, gets QPushButton's own hint.
    if (fixed == maximumSize() && !fixed.isEmpty()) return fixed;
    return QPushButton::sizeHint();
}

QMenu* Button::getPopMenu() {
    // The button is the menu's parent, so the menu is deleted with it.
    if (!popMenu) popMenu = new QMenu(this);
    return popMenu;
}

void Button::addPopAction(QAction* action) { getPopMenu()->addAction(action); }

void Button::setPopActionStyle(QString style) { getPopMenu()->setStyleSheet(style); }

void Button::enterEvent(QEvent* event) {
    // Read before setCursor replaces it, as leaveEvent puts this one back; a cursor set from
    // outside while the pointer is over the button is lost on leave.
    restoreCursor = cursor();
    setCursor(hoverCursor);
    QPushButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
    setCursor(restoreCursor);
    QPushButton::leaveEvent(event);
}

// exec blocks in its own event loop until the menu closes.
void Button::contextMenuEvent(QContextMenuEvent* event) { getPopMenu()->exec(event->globalPos()); }

IconButton Button::makeToolButton(QSize size, QString objectName, QString toolTip,
                                  QWidget* parent) {
    Button* button = makeBaseButton(size, objectName, toolTip, parent);
    auto* layout = new HBoxLayout(0, 0);
    auto* label = new QLabel;
    label->setFixedSize(size);
    label->setMargin(0);
    label->setContentsMargins(0, 0, 0, 0);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // Installing the layout makes the label a child of the button, so the button deletes it.
    button->setLayout(layout);
    button->setStyleSheet(BorderlessButton);
    label->setStyleSheet(BorderlessLabel);
    return {button, label};
}

IconButton Button::makeButton(QString imagePath, QString objectName, QString shortcut,
                              QWidget* parent) {
    // A missing picture is null, of size 0 x 0, and so is the button.
    const QSize size = PixmapService::makeScaledPixmap(imagePath).size();
    IconButton made = makeToolButton(size, objectName, QString(), parent);
    // The size was taken from the picture at the same path, so it is shown unscaled in a label
    // that makeToolButton has already fixed to that size.
    made.label->setPixmap(PixmapService::makeScaledPixmap(imagePath, size));
    // The shortcut is read in the platform's own notation; an empty string gives an empty sequence
    // and so no shortcut.
    made.button->setShortcut(QKeySequence(shortcut, QKeySequence::NativeText));
    return made;
}

IconTextButton Button::makeRightTextToolButton(QSize size, QString objectName, QString toolTip,
                                               Qt::Alignment alignment, QWidget* parent) {
    const bool freeWidth = size.width() == -1;
    Button* button =
        makeBaseButton(freeWidth ? QSize(0, size.height()) : size, objectName, toolTip, parent);
    // The width was fixed at 0 above; lifting the maximum alone frees it. A size of -1 x 30 ends
    // with a minimum of 0 x 30 and a maximum of QWIDGETSIZE_MAX x 30, so sizeHint no longer takes
    // the button as fixed.
    if (freeWidth) button->setMaximumWidth(QWIDGETSIZE_MAX);
    auto* layout = new HBoxLayout(0, 5);
    auto* iconLabel = new QLabel;
    auto* textLabel = new LabelHoverWidget(qint64(0));
    // With the stretch at the end, this one centres the pair. The test is for exactly AlignCenter;
    // another value, even AlignHCenter, leaves the pair at the start of the row.
    if (alignment == Qt::AlignCenter) layout->addStretch();
    layout->addWidget(iconLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(textLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch();
    button->setLayout(layout);
    button->setStyleSheet(BorderlessButton);
    iconLabel->setStyleSheet(BorderlessLabel);
    textLabel->setStyleSheet(BorderlessLabel);
    return {button, iconLabel, textLabel};
}

IconTextButton Button::makeToolTextButton(QSize size, QString objectName, QString toolTip,
                                          QWidget* parent) {
    Button* button = makeBaseButton(size, objectName, toolTip, parent);
    auto* layout = new VBoxLayout(0, 0);
    auto* iconLabel = new QLabel;
    auto* textLabel = new LabelHoverWidget(qint64(0));
    // Integer division, with the remainder going to the picture so that both heights add up to the
    // button's: a height of 50 gives 16 to the text and 34 to the picture.
    const int textHeight = size.height() / 3;
    // The casts give the list a single element type, which the two different pointer types would
    // not.
    for (QLabel* label : {static_cast<QLabel*>(iconLabel), static_cast<QLabel*>(textLabel)}) {
        label->setMargin(0);
        label->setContentsMargins(0, 0, 0, 0);
        label->setStyleSheet(BorderlessLabel);
    }
    iconLabel->setFixedHeight(size.height() - textHeight);
    textLabel->setFixedHeight(textHeight);
    layout->addWidget(iconLabel);
    layout->addWidget(textLabel);
    button->setLayout(layout);
    button->setStyleSheet(BorderlessButton);
    return {button, iconLabel, textLabel};
}

Button* Button::makeSingleToolButton(QString text, QString toolTip, QSize size, QWidget* parent) {
    // The button draws its text itself, with no label inside, and keeps the hover cursor a Button
    // starts with.
    auto* button = new Button(parent);
    button->setToolTip(toolTip);
    button->setFixedSize(size);
    button->setText(text);
    return button;
}

Button* Button::makeSingleToolButton(QString text, QString toolTip, QSize size, QFont font,
                                     QWidget* parent) {
    Button* button = makeSingleToolButton(text, toolTip, size, parent);
    button->setFont(font);
    return button;
}

Button* Button::makeSingleToolButton(QString color, QString background, QString hoverBackground,
                                     QString text, QString toolTip, QSize size, QFont font,
                                     QWidget* parent) {
    Button* button = makeSingleToolButton(text, toolTip, size, font, parent);
    // The colours go into the sheet as given, so they must be written as style sheets accept them.
    // Both rules use the same text colour: hovering changes the background alone.
    button->setStyleSheet(" QPushButton { color : " + color + "; background:" + background +
                          "; border-radius: 0px; border:none; } " +
                          " QPushButton::hover {  color : " + color + "; background:" +
                          hoverBackground + "; border-radius: 0px; border:none; }");
    return button;
}

Button* Button::makeToolButton(QString textColor, QString background, QString iconPath,
                               QSize iconSize, QString text, QString toolTip, QSize size,
                               QFont font, QWidget* parent) {
    auto* button = new Button(parent);
    button->setToolTip(toolTip);
    button->setFixedSize(size);
    button->setFont(font);
    button->setStyleSheet("QPushButton { background:" + background +
                          "; border-radius:5px; border:none;}");
    // Made with the button as its parent, the layout is installed at once. With these margins and
    // spacing, a 16 pixel wide icon starts at 5 and the text label at 5 + 16 + 3 = 24.
    auto* layout = new QHBoxLayout(button);
    layout->setSpacing(3);
    layout->setContentsMargins(5, 0, 0, 0);
    auto* iconLabel = new QLabel;
    iconLabel->setFixedSize(iconSize);
    iconLabel->setPixmap(PixmapService::makeScaledPixmap(iconPath, iconLabel->size()));
    // Transparent, so the button's background shows through behind the picture, as it does behind
    // the text.
    iconLabel->setStyleSheet("QLabel {background:transparent; border:none;}");
    auto* textLabel = new QLabel;
    textLabel->setFixedHeight(size.height());
    textLabel->setText(text);
    textLabel->setFont(font);
    textLabel->setStyleSheet("QLabel {background:transparent; border:none; color:" + textColor +
                             ";} ");
    layout->addWidget(iconLabel, 0, Qt::AlignVCenter);
    layout->addWidget(textLabel, 0, Qt::AlignVCenter);
    layout->addStretch();
    return button;
}
