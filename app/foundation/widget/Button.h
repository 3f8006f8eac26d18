#pragma once

#include "app/foundation/widget/IconButton.h"
#include "app/foundation/widget/IconTextButton.h"

#include <QCursor>
#include <QFont>
#include <QPushButton>
#include <QSize>
#include <QString>

class QAction;
class QMenu;

// The kit's push button: shows its hover cursor (the pointing hand unless set
// otherwise) while the pointer is over it and restores the cursor it had
// before on leave; a context menu pops up its actions. The factories build
// every icon, text and title-bar button of the application; the caller owns
// what they return.
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);

    void addPopAction(QAction* action);
    void setPopActionStyle(QString style);
    // Made at its first use: few buttons ever pop one up, and a menu made
    // with each button was polished and restyled with it.
    QMenu* getPopMenu();

    // A button whose size is fixed is laid out at that size whatever its hint:
    // its hint is that size, with no text measured. A button without text
    // would measure a stand-in text in its font, and the first such button
    // made the font's engine, a font the window may paint nothing in.
    QSize sizeHint() const override;

    void setHoverCursor(const QCursor& cursor) { hoverCursor = cursor; }
    QCursor getHoverCursor() const { return hoverCursor; }

    // A borderless button of the given size holding a centred picture label of
    // the same size; the caller sets the picture.
    static IconButton makeToolButton(QSize size, QString objectName, QString toolTip,
                                     QWidget* parent = nullptr);
    // A button at the natural size of the picture at imagePath, showing it.
    static IconButton makeButton(QString imagePath, QString objectName, QString shortcut,
                                 QWidget* parent = nullptr);
    // A picture label and a hover text label in a row; a width of -1 leaves the
    // width free (only the height is fixed).
    static IconTextButton makeRightTextToolButton(QSize size, QString objectName, QString toolTip,
                                                  Qt::Alignment alignment,
                                                  QWidget* parent = nullptr);
    // A picture label above a text label a third of the button's height high.
    static IconTextButton makeToolTextButton(QSize size, QString objectName, QString toolTip,
                                             QWidget* parent = nullptr);
    static Button* makeSingleToolButton(QString text, QString toolTip, QSize size,
                                        QWidget* parent = nullptr);
    static Button* makeSingleToolButton(QString text, QString toolTip, QSize size, QFont font,
                                        QWidget* parent = nullptr);
    static Button* makeSingleToolButton(QString color, QString background,
                                        QString hoverBackground, QString text, QString toolTip,
                                        QSize size, QFont font, QWidget* parent = nullptr);
    static Button* makeToolButton(QString textColor, QString background, QString iconPath,
                                  QSize iconSize, QString text, QString toolTip, QSize size,
                                  QFont font, QWidget* parent = nullptr);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Named apart from QPushButton::menu() and QWidget::cursor().
    QMenu* popMenu = nullptr;
    QCursor restoreCursor;
    QCursor hoverCursor{Qt::PointingHandCursor};
};
