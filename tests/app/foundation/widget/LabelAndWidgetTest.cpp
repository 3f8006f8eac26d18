/*
 * Checks which signals the label and widget classes emit for mouse, hover and resize events, which
 * ids those signals carry, and whether a press travels on to the parent. Events are sent through
 * SyntheticInput, and the spies have to exist before them to record anything. A parent that counts
 * presses tells a press kept by the child from one passed up. The remaining cases cover the
 * context menu, style sheet painting and the picture LabelService puts on a label.
 */
#include "app/foundation/widget/CommonWidget.h"
#include "app/foundation/widget/LabelHoverWidget.h"
#include "app/foundation/widget/LabelService.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/widget/TitleWidget.h"
#include "app/foundation/widget/Widget.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A parent that counts the presses that reach it.
class PressCountingParent : public QWidget {
public:
    int presses = 0;

protected:
    // Qt offers a mouse press to the parent widget when the child leaves it ignored, so a count of
    // 0 means that the child kept it. Accepting it here ends the journey at this widget.
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

// Each label is made with one id, a number or a string, and the signals still carry both kinds: 42
// travels with an empty string, "row" with the number 0.
TEST(KitLabels, SignalsCarryTheIdsTheLabelWasMadeWith) {
    LabelWidget numeric(qint64(42));
    LabelWidget named(QString("row"));
    QSignalSpy numericPress(&numeric, &LabelWidget::mousePress);
    QSignalSpy namedEnter(&named, &LabelWidget::enter);
    QSignalSpy namedLeave(&named, &LabelWidget::leave);
    QSignalSpy numericDouble(&numeric, &LabelWidget::doubleClick);

    SyntheticInput::press(&numeric, QPoint(1, 1));
    SyntheticInput::enter(&named);
    SyntheticInput::leave(&named);
    SyntheticInput::doubleClick(&numeric, QPoint(1, 1));

    ASSERT_EQ(numericPress.size(), 1);
    EXPECT_EQ(numericPress[0][0].toString(), QString());
    EXPECT_EQ(numericPress[0][1].toLongLong(), 42);
    EXPECT_EQ(numericPress[0][2].value<QWidget*>(), &numeric);
    ASSERT_EQ(namedEnter.size(), 1);
    EXPECT_EQ(namedEnter[0][0].toString(), "row");
    EXPECT_EQ(namedEnter[0][1].toLongLong(), 0);
    EXPECT_EQ(namedLeave.size(), 1);
    ASSERT_EQ(numericDouble.size(), 1);
    // The number comes first in this signal, while in mousePress it follows the string.
    EXPECT_EQ(numericDouble[0][0].toLongLong(), 42);
}

TEST(KitLabels, APressStaysWithTheLabelAndStartsNoSelection) {
    PressCountingParent parent;
    auto* label = new LabelWidget(qint64(1), &parent);
    label->setText("some selectable text");
    // Selectable text makes a QLabel react to the mouse. Without this flag no drag could select
    // anything, and the check for no selection would hold for any label.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->resize(200, 20);
    parent.show();

    EXPECT_TRUE(SyntheticInput::press(label, QPoint(2, 10)));
    SyntheticInput::move(label, QPoint(150, 10));
    SyntheticInput::release(label, QPoint(150, 10));
    EXPECT_EQ(parent.presses, 0);
    EXPECT_FALSE(label->hasSelectedText());

    // The plain toolkit label lets the same press select, so the check above has teeth.
    auto* plain = new QLabel("some selectable text", &parent);
    plain->setTextInteractionFlags(Qt::TextSelectableByMouse);
    plain->resize(200, 20);
    plain->show();
    SyntheticInput::press(plain, QPoint(2, 10));
    SyntheticInput::move(plain, QPoint(150, 10));
    SyntheticInput::release(plain, QPoint(150, 10));
    EXPECT_TRUE(plain->hasSelectedText());
}

TEST(KitLabels, HoverLabelReportsEnterAndLeaveButLetsPressesThrough) {
    PressCountingParent parent;
    auto* label = new LabelHoverWidget(QString("tip"), &parent);
    parent.show();
    QSignalSpy enter(label, &LabelHoverWidget::enter);
    QSignalSpy leave(label, &LabelHoverWidget::leave);

    SyntheticInput::enter(label);
    SyntheticInput::leave(label);
    SyntheticInput::press(label, QPoint(1, 1));

    ASSERT_EQ(enter.size(), 1);
    EXPECT_EQ(enter[0][0].toString(), "tip");
    EXPECT_EQ(leave.size(), 1);
    // The same parent counts 0 for a LabelWidget. Here the press has to arrive, so the hover label
    // must leave it unaccepted.
    EXPECT_EQ(parent.presses, 1);
}

TEST(KitWidget, ReportsTheMouseWithItsIdsAndKeepsThePress) {
    PressCountingParent parent;
    auto* widget = new Widget(qint64(7), &parent);
    auto* named = new Widget(QString("tile"), &parent);
    parent.show();
    QSignalSpy press(widget, &Widget::mousePress);
    QSignalSpy doubleClick(named, &Widget::doubleClick);
    QSignalSpy enter(widget, &Widget::enter);
    QSignalSpy leave(named, &Widget::leave);

    EXPECT_TRUE(SyntheticInput::press(widget, QPoint(1, 1)));
    SyntheticInput::doubleClick(named, QPoint(1, 1));
    SyntheticInput::enter(widget);
    SyntheticInput::leave(named);

    // This covers the double click too: QWidget's default double click handler calls
    // mousePressEvent, so one passed up to the parent would be counted as a press.
    EXPECT_EQ(parent.presses, 0);
    ASSERT_EQ(press.size(), 1);
    EXPECT_EQ(press[0][0].toString(), QString());
    EXPECT_EQ(press[0][1].toLongLong(), 7);
    ASSERT_EQ(doubleClick.size(), 1);
    // Here the string id leads and the number follows, unlike the double click of LabelWidget,
    // which starts with the number.
    EXPECT_EQ(doubleClick[0][0].toString(), "tile");
    EXPECT_EQ(doubleClick[0][1].toLongLong(), 0);
    EXPECT_EQ(enter.size(), 1);
    EXPECT_EQ(leave.size(), 1);

    // The action lives on the stack and the menu does not own it. It is destroyed before the
    // parent and its widgets, and a QAction takes itself out of the menus that show it.
    QAction action("a", nullptr);
    widget->addPopAction(&action);
    widget->setPopActionStyle("QMenu {}");
    EXPECT_EQ(widget->getMenu()->actions().size(), 1);
    EXPECT_EQ(widget->getMenu()->styleSheet(), "QMenu {}");
}

TEST(KitWidget, ContextMenuPopsUpItsOwnMenuMadeAtItsFirstUse) {
    Widget widget;
    widget.show();
    // Its window's first show polished no menu.
    EXPECT_EQ(widget.findChild<QMenu*>(), nullptr);
    QAction action("x", nullptr);
    // The check for no menu has to stay above this call, the first one in the case that needs the
    // menu.
    widget.addPopAction(&action);
    EXPECT_EQ(widget.getMenu()->parent(), &widget);
    EXPECT_EQ(SyntheticInput::contextMenu(&widget, QPoint(2, 2)), widget.getMenu());
}

TEST(KitWidget, CommonWidgetReportsEnterAndResize) {
    CommonWidget widget;
    QSignalSpy enter(&widget, &CommonWidget::enter);
    // The name resize covers both this signal and the functions that set the size, so the overload
    // taking a QResizeEvent has to be picked explicitly.
    QSignalSpy resized(&widget, qOverload<QResizeEvent*>(&CommonWidget::resize));
    widget.resize(120, 40);
    widget.show();
    SyntheticInput::enter(&widget);
    EXPECT_EQ(enter.size(), 1);
    // A widget resized while hidden gets its resize event when it is shown, hence the show()
    // above. How many follow can depend on the platform, so only a lower bound is checked.
    EXPECT_GE(resized.size(), 1);
}

TEST(KitWidget, CommonWidgetPaintsItsStyleSheetBackground) {
    CommonWidget widget;
    widget.setStyleSheet("background: #00ff00;");
    widget.resize(20, 20);
    // A QWidget subclass does not paint a style sheet background by itself, so the green pixel in
    // the middle shows that CommonWidget does so. grab() renders the widget without showing it.
    const QImage image = widget.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 10), QColor("#00ff00"));
}

TEST(KitWidget, TitleWidgetReportsDoubleClicksAndDrags) {
    QWidget window;
    auto* title = new TitleWidget(&window);
    title->resize(200, 50);
    window.show();
    QSignalSpy doubleClick(title, &TitleWidget::doubleClickEvent);
    QSignalSpy drag(title, &TitleWidget::drag);

    SyntheticInput::doubleClick(title, QPoint(5, 5));
    // Each drag is measured from the previous point, not from the press: (100, 100) to (104, 97)
    // gives 4 and -3, then (105, 97) gives 1 and 0. Measured from the press, the second would be 5
    // and -3.
    SyntheticInput::press(title, QPoint(5, 5), QPoint(100, 100));
    SyntheticInput::move(title, QPoint(9, 2), QPoint(104, 97));
    SyntheticInput::move(title, QPoint(10, 2), QPoint(105, 97));
    // With no button held a move is no drag, so the count stays at 2.
    SyntheticInput::move(title, QPoint(30, 2), QPoint(125, 97), Qt::NoButton);

    EXPECT_EQ(doubleClick.size(), 1);
    ASSERT_EQ(drag.size(), 2);
    EXPECT_EQ(drag[0][0].toInt(), 4);
    EXPECT_EQ(drag[0][1].toInt(), -3);
    EXPECT_EQ(drag[1][0].toInt(), 1);
    EXPECT_EQ(drag[1][1].toInt(), 0);
}

TEST(KitLabelService, SetsTheScaledPictureOrNone) {
    QTemporaryDir dir;
    QImage image(40, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString path = dir.filePath("p.png");
    ASSERT_TRUE(image.save(path));

    QLabel label;
    // The picture is stretched to exactly the size asked for. Keeping the 40 by 10 proportions
    // would give 12 by 3.
    LabelService::setLabelBackground(path, QSize(12, 30), &label);
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(12, 30));

    label.resize(16, 16);
    // Without a size argument the label's own size is used, so the resize has to come first.
    LabelService::setLabelBackground(path, &label);
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(16, 16));

    // The label still holds the 16 by 16 picture here, so a file that can't be loaded has to clear
    // it, not leave the old one in place.
    LabelService::setLabelBackground(dir.filePath("missing.png"), &label);
    EXPECT_TRUE(label.pixmap(Qt::ReturnByValue).isNull());
}

}  // namespace
