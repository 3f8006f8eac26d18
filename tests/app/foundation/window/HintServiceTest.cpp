/*
 * Drives a hint pop-up through its service and reads the result back from the dialog, its label
 * and the animation that fades it. Showing a hint sets the text, places the dialog and starts a
 * fade of its window opacity; the end of the fade closes the dialog. The later steps happen in the
 * event loop, so the tests on closing have to run it before they look.
 */
#include "app/foundation/system/SystemService.h"
#include "app/foundation/window/HintService.h"
#include "tests/support/qt/OSNameOverride.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The owner is declared first, so it exists before the service that is given its address and is
// destroyed after it.
struct Hints {
    QWidget owner;
    HintService service{&owner};
};

TEST(KitHint, ThePopUpIsBuiltOnceAsSpecified) {
    Hints hints;
    QDialog* popUp = hints.service.getDialog();
    EXPECT_EQ(popUp->parentWidget(), &hints.owner);
    EXPECT_TRUE(popUp->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popUp->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(popUp->minimumHeight(), 40);
    EXPECT_EQ(popUp->maximumHeight(), 40);
    // Other systems: the label's grid sits directly in the outer grid.
    auto* outer = qobject_cast<QGridLayout*>(popUp->layout());
    ASSERT_NE(outer, nullptr);
    // layout() on a grid item gives a nested layout and is null for a widget, so this tells the
    // plain build from the one with a strip.
    auto* inner = qobject_cast<QGridLayout*>(outer->itemAtPosition(0, 0)->layout());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->itemAtPosition(0, 0)->widget(), hints.service.getLabel());
    EXPECT_EQ(inner->contentsMargins(), QMargins(5, 5, 5, 5));
}

TEST(KitHint, OnWindowsAShadowedStripCarriesTheLabel) {
    // Must stand before the service is made, so that the system name is already replaced when the
    // pop-up's layout is chosen.
    OSNameOverride windows(SystemService::Windows);
    Hints hints;
    auto* outer = qobject_cast<QGridLayout*>(hints.service.getDialog()->layout());
    QWidget* strip = outer->itemAtPosition(0, 0)->widget();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->maximumHeight(), 30);
    EXPECT_NE(qobject_cast<QGraphicsDropShadowEffect*>(strip->graphicsEffect()), nullptr);
    EXPECT_EQ(hints.service.getLabel()->parentWidget(), strip);
}

TEST(KitHint, ShowsTheTextTenPixelsAboveThePointAndFadesOverTwoSeconds) {
    Hints hints;
    hints.service.showHint("已复制", QPoint(300, 200));
    QDialog* popUp = hints.service.getDialog();
    EXPECT_EQ(hints.service.getLabel()->text(), "已复制");
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_EQ(popUp->pos(), QPoint(300, 190));
    // Found among the service's children while the fade still runs; the call above gave no
    // duration, so 2000 is the default.
    auto* fade = hints.service.findChild<QPropertyAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 2000);
    EXPECT_EQ(fade->propertyName(), QByteArray("windowOpacity"));
    EXPECT_EQ(fade->targetObject(), popUp);
    EXPECT_EQ(fade->startValue().toDouble(), 1.0);
    EXPECT_EQ(fade->endValue().toDouble(), 0.0);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::Linear);
}

TEST(KitHint, NearTheTopThePopUpMayStandOffScreen) {
    Hints hints;
    hints.service.showHint("x", QPoint(10, 3), 1000);
    // The offset of ten is kept without clamping: 3 - 10 = -7.
    EXPECT_EQ(hints.service.getDialog()->pos(), QPoint(10, -7));
}

TEST(KitHint, ADurationOfZeroClosesAtOnce) {
    Hints hints;
    hints.service.showHint("x", QPoint(10, 100), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hints.service.getDialog()->isVisible());
}

TEST(KitHint, TheFadeClosesThePopUpAndIsReleased) {
    Hints hints;
    hints.service.showHint("x", QPoint(10, 100), 30);
    // Bounds the wait, so a fade that does not end fails the check below instead of hanging the
    // run.
    QDeadlineTimer watchdog(60000);
    while (hints.service.getDialog()->isVisible() && !watchdog.hasExpired()) QTest::qWait(5);
    EXPECT_FALSE(hints.service.getDialog()->isVisible());
    // qWait also delivers deferred deletions, so an animation released with deleteLater() is gone
    // by the next check.
    QTest::qWait(0);
    EXPECT_EQ(hints.service.findChild<QPropertyAnimation*>(), nullptr);
}

TEST(KitHint, StylesAndFontGoWhereTheyBelong) {
    Hints hints;
    hints.service.setHintStyle("QDialog { background: #333; }", "QLabel { color: #FFF; }");
    // The dialog's style is set on the owner and reaches the pop-up because style sheets pass from
    // parent to child.
    EXPECT_EQ(hints.owner.styleSheet(), "QDialog { background: #333; }");
    EXPECT_EQ(hints.service.getLabel()->styleSheet(), "QLabel { color: #FFF; }");
    hints.service.setHintFontName("DejaVu Sans Mono");
    EXPECT_EQ(hints.service.getLabel()->font().family(), "DejaVu Sans Mono");
}

}  // namespace
