#include "app/foundation/window/WindowService.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Counts its paints.
class Counted : public QWidget {
public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkCyan);
    }
    int paints = 0;
};

// A window whose first show paints each of its widgets once: the expose's
// paint, not a second one for the requests the show posted.
TEST(WindowServiceTest, AWindowShownInOnePaintPaintsEachWidgetOnce) {
    Counted window;
    auto* layout = new QVBoxLayout(&window);
    QList<Counted*> parts;
    for (int i = 0; i < 4; ++i) {
        parts << new Counted(&window);
        layout->addWidget(parts.last());
    }
    window.resize(600, 400);

    // Shown from a posted call, as the application shows its windows: the
    // requests the show posts then wait for the loop's next turn, and the
    // window's expose, in this one, paints first.
    QMetaObject::invokeMethod(
        &window, [&window] { WindowService::showInOnePaint(&window); }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 60000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    // Whatever the show and the expose left to do.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    EXPECT_EQ(window.paints, 1);
    for (const Counted* part : parts) EXPECT_EQ(part->paints, 1);
}

}  // namespace
