/*
 * Checks the dialog classes and the window helpers: what a dialog reports through signals, how a
 * function dialog is assembled for each system, and where and how large windows are placed. Signal
 * cases set up their spies, change the dialog and compare counts. Function dialog cases follow one
 * order: an optional system override, make() with a layout, then a look at the dialog or a run of
 * exec(). The override has to be in place before make(), which picks the structure by system.
 */
#include "app/foundation/system/SystemService.h"
#include "app/foundation/widget/GridLayout.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/FontDialog.h"
#include "app/foundation/window/FunctionDialog.h"
#include "app/foundation/window/NOMouseDialog.h"
#include "app/foundation/window/WindowService.h"
#include "tests/support/qt/OSNameOverride.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(KitDialog, IsFramelessTracksTheMouseAndShowsTheSizeGrip) {
    Dialog dialog;
    // Masking out the window type leaves only the hint bits, so equality also rules out hints
    // beyond the frameless one.
    EXPECT_EQ(dialog.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.hasMouseTracking());
    EXPECT_TRUE(dialog.isSizeGripEnabled());
}

TEST(KitDialog, EscapeIsOnlyReportedAndDoesNotClose) {
    Dialog dialog;
    dialog.show();
    QSignalSpy pressed(&dialog, &Dialog::keyPress);
    QSignalSpy released(&dialog, &Dialog::keyRelease);
    // QDialog answers Escape with reject(), which would hide the dialog and emit rejected. Both
    // have to stay away while the key signals still arrive.
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(rejected.size(), 0);
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_EQ(released.size(), 1);
}

TEST(KitDialog, ReportsExactStatesOnlyAndNothingForMinimized) {
    Dialog dialog;
    dialog.show();
    QSignalSpy max(&dialog, &Dialog::windowsMax);
    QSignalSpy full(&dialog, &Dialog::windowFullScreen);
    QSignalSpy normal(&dialog, &Dialog::windowsNormal);
    // The order is maximized, full screen, normal. The counts add up over the case, so each step
    // shows which single signal it raised, if any.
    auto counts = [&] { return QVector<int>{max.size(), full.size(), normal.size()}; };

    dialog.setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(counts(), (QVector<int>{1, 0, 0}));
    dialog.setWindowState(Qt::WindowFullScreen);
    EXPECT_EQ(counts(), (QVector<int>{1, 1, 0}));
    dialog.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(counts(), (QVector<int>{1, 1, 0}));
    // The state has to be compared as a whole: a test of the maximized bit alone would raise the
    // first count to 2 here.
    dialog.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
    EXPECT_EQ(counts(), (QVector<int>{1, 1, 0}));
    dialog.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(counts(), (QVector<int>{1, 1, 1}));
}

TEST(KitDialog, TheCloseReceiverDecidesAndResizesAreReported) {
    Dialog dialog;
    dialog.show();
    QSignalSpy resized(&dialog, &Dialog::resizeDialog);
    dialog.resize(321, 123);
    EXPECT_GE(resized.size(), 1);

    // The lambda runs directly inside the close event, so its ignore() takes effect before the
    // dialog decides whether to hide.
    auto keepOpen = QObject::connect(&dialog, &Dialog::windowsClose,
                                     [](QCloseEvent* event) { event->ignore(); });
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    // Without this the second close() would be refused as well. The spy is made after the first
    // attempt, so it counts one signal.
    QObject::disconnect(keepOpen);
    QSignalSpy closing(&dialog, &Dialog::windowsClose);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closing.size(), 1);
}

TEST(KitDialog, ShortcutCallsTheSlotOnTheDialog) {
    Dialog dialog;
    dialog.show();
    dialog.setShortcut("Ctrl+W", SLOT(close()), false);
    auto* shortcut = dialog.findChild<QShortcut*>();
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence("Ctrl+W"));
    EXPECT_FALSE(shortcut->autoRepeat());
    // Invoking the signal by name runs the connected slot without key events or keyboard focus.
    // The slot is close(), so the dialog has to be hidden afterwards.
    QMetaObject::invokeMethod(shortcut, "activated");
    EXPECT_FALSE(dialog.isVisible());
}

// A small content layout with one label.
QLayout* content() {
    // The layout starts without an owner; the widget it is set on takes it over together with the
    // label. Each make() therefore needs a fresh one.
    auto* layout = new QVBoxLayout;
    layout->addWidget(new QLabel("body"));
    return layout;
}

TEST(KitFunctionDialog, ExecIsTrueOnlyWhenAccepted) {
    FunctionDialog holder;
    QSize size(200, 100);
    holder.make(content(), "{ background: #FFF; }", &size);
    QDialog* dialog = holder.getDialog();
    EXPECT_EQ(dialog->maximumSize(), size);

    // exec() blocks, so the answer is queued first; the timer fires once the dialog's own event
    // loop runs.
    QTimer::singleShot(0, dialog, &QDialog::accept);
    EXPECT_TRUE(holder.exec());
    QTimer::singleShot(0, dialog, &QDialog::reject);
    EXPECT_FALSE(holder.exec());
    // 7 is neither Rejected (0) nor Accepted (1), yet exec() has to give true: the result counts
    // as a yes when it is not zero.
    QTimer::singleShot(0, dialog, [dialog] { dialog->done(7); });
    EXPECT_TRUE(holder.exec());

    // No make() was called here, so exec() has to answer false at once.
    FunctionDialog empty;
    EXPECT_FALSE(empty.exec());
}

TEST(KitFunctionDialog, OtherSystemsCarryTheContentDirectly) {
    OSNameOverride other(SystemService::UnKnow);
    FunctionDialog holder;
    QLayout* layout = content();
    holder.make(layout, "{ background: #FFF; }", nullptr);
    QDialog* dialog = holder.getDialog();
    EXPECT_EQ(dialog->layout(), layout);
    // The selector is put in front of the caller's block, so the style passed in starts at its
    // brace.
    EXPECT_EQ(dialog->styleSheet(), " QDialog { background: #FFF; }");
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(dialog->windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
}

TEST(KitFunctionDialog, WindowsWrapsTheContentInAShadowedWidget) {
    OSNameOverride windows(SystemService::Windows);
    FunctionDialog holder;
    QLayout* layout = content();
    holder.make(layout, "{ background: #FFF; }", nullptr);
    QDialog* dialog = holder.getDialog();
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    ASSERT_NE(grid, nullptr);
    // The margin equals the blur radius, which leaves room for the shadow around the inner widget.
    // The translucent dialog lets that border show through.
    EXPECT_EQ(grid->contentsMargins(), QMargins(5, 5, 5, 5));
    QWidget* inner = grid->itemAtPosition(0, 0)->widget();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->layout(), layout);
    // The selector is QWidget here because the style goes on the inner widget, not on the dialog.
    EXPECT_EQ(inner->styleSheet(), " QWidget { background: #FFF; }");
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(inner->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->blurRadius(), 5);
    EXPECT_EQ(shadow->color(), QColor("#414141"));
    EXPECT_EQ(shadow->offset(), QPointF(0, 0));
}

TEST(KitWindowService, CentresADialogOnThePrimaryScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QSize available = screen->availableGeometry().size();

    QWidget dialog;
    WindowService::setDialogCenterAndSize(&dialog, QSize(50, 40), nullptr);
    // Without a given size the dialog takes the available area less 100 pixels each way: 1920 by
    // 1080 gives 1820 by 980. It is centred in the whole screen geometry, not in the available
    // part.
    const QSize expected = available - QSize(100, 100);
    EXPECT_EQ(dialog.size(), expected);
    EXPECT_EQ(dialog.pos(), QPoint(area.x() + (area.width() - expected.width()) / 2,
                                   area.y() + (area.height() - expected.height()) / 2));
    EXPECT_EQ(dialog.minimumSize(), QSize(50, 40));

    // Odd sizes leave a half pixel: on a 1920 by 1080 screen, (1920 - 301) / 2 is 809 and (1080 -
    // 203) / 2 is 438.
    QSize given(301, 203);
    WindowService::setDialogCenterAndSize(&dialog, QSize(10, 10), &given);
    EXPECT_EQ(dialog.size(), given);
    // Halves are truncated toward zero.
    EXPECT_EQ(dialog.pos(), QPoint(area.x() + (area.width() - 301) / 2,
                                   area.y() + (area.height() - 203) / 2));
}

TEST(KitWindowService, DropShadowReplacesAnEarlierOne) {
    QWidget widget;
    WindowService::dropShadowWindow(&widget);
    WindowService::dropShadowWindow(9, QColor("#212121"), &widget);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->blurRadius(), 9);
    EXPECT_EQ(shadow->color(), QColor("#212121"));
    // Installing an effect on a widget deletes the one before it, so just one may be left among
    // the children.
    EXPECT_EQ(widget.findChildren<QGraphicsDropShadowEffect*>().size(), 1);
}

TEST(KitFontDialog, ReportsItsCurrentFontOnAFontChange) {
    FontDialog dialog;
    QFont chosen("DejaVu Serif");
    // This comes before the spy, so the choice itself is not counted. The signal has to carry this
    // chosen font, not the 23 pixel widget font whose change sets it off.
    dialog.setCurrentFont(chosen);
    QSignalSpy changed(&dialog, &FontDialog::fontChange);
    QFont widgetFont;
    widgetFont.setPixelSize(23);
    dialog.setFont(widgetFont);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QFont>(), dialog.currentFont());
}

TEST(KitNOMouseDialog, SwallowsPressesMovesAndReleases) {
    NOMouseDialog dialog;
    dialog.resize(100, 100);
    dialog.show();
    // The dialog is enabled, so the mouse events below are not swallowed merely because it is
    // switched off.
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_TRUE(SyntheticInput::press(&dialog, QPoint(5, 5)));
    EXPECT_TRUE(SyntheticInput::move(&dialog, QPoint(6, 6)));
    EXPECT_TRUE(SyntheticInput::release(&dialog, QPoint(6, 6)));
}

}  // namespace
