#include "app/foundation/window/CoveredWindowStore.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Paints itself in one colour and keeps the region of its last paint.
class Painted : public QWidget {
public:
    void paintEvent(QPaintEvent* event) override {
        lastPainted = event->region();
        QPainter(this).fillRect(rect(), Qt::darkCyan);
    }
    QRegion lastPainted;
};

// Keeps the size of the covered window's store at its own first paint.
class Cover : public QWidget {
public:
    Cover(QWidget* covered, Qt::WindowFlags flags) : QWidget(nullptr, flags), covered(covered) {}
    void paintEvent(QPaintEvent*) override {
        if (coveredStoreAtFirstPaint.isEmpty()) coveredStoreAtFirstPaint = covered->backingStore()->size();
    }
    QWidget* covered;
    QSize coveredStoreAtFirstPaint;
};

TEST(CoveredWindowStoreTest, TheStoreGoesAfterTheFirstFrameOfAWindowShownOverItThatCoversItWholeAndComesBackPaintedOnceItShows) {
    struct Case {
        const char* name;
        QRect cover;  // relative to the window's geometry
        // Made the active window; else shown over it as where no window
        // manager hands the focus on (a window that never takes it here).
        bool activated;
        bool givenBack;
        // The cover goes aside, else it is hidden.
        bool moved;
    } cases[] = {
        {"covered whole by the active window", {-10, -10, 820, 620}, true, true, false},
        {"covered whole, no window made active", {-10, -10, 820, 620}, false, true, false},
        {"covered whole, the cover moved aside", {-10, -10, 820, 620}, false, true, true},
        {"a smaller window over it", {100, 100, 300, 200}, true, false, false},
        {"a smaller window over it, no window made active", {100, 100, 300, 200}, false, false, false},
    };
    for (const Case& c : cases) {
        Painted window;
        window.setGeometry(100, 100, 800, 600);
        new CoveredWindowStore(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.name;
        window.repaint();
        ASSERT_EQ(window.backingStore()->size(), window.size()) << c.name;

        Cover cover(&window, c.activated ? Qt::Window : Qt::ToolTip);
        cover.setGeometry(c.cover.translated(window.geometry().topLeft()));
        cover.show();
        if (c.activated) {
            cover.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&cover)) << c.name;
        } else {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover)) << c.name;
            ASSERT_NE(QGuiApplication::focusWindow(), cover.windowHandle()) << c.name;
        }
        // Giving the store back waits for the window system's answer: the
        // cover's first frame goes first.
        EXPECT_EQ(cover.coveredStoreAtFirstPaint, window.size()) << c.name;
        if (c.givenBack) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.backingStore()->size() != window.size(); })) << c.name;
        } else {
            EXPECT_EQ(window.backingStore()->size(), window.size()) << c.name;
        }

        // An expose the window system sent before the cover came: nothing of
        // the window shows.
        window.lastPainted = QRegion();
        QExposeEvent early(QRegion(window.rect()));
        QCoreApplication::sendEvent(window.windowHandle(), &early);
        if (c.givenBack) {
            EXPECT_EQ(window.lastPainted, QRegion()) << c.name;
            EXPECT_NE(window.backingStore()->size(), window.size()) << c.name;
        }

        // What the window system asks for when the cover goes.
        if (c.moved) {
            cover.move(cover.pos() + QPoint(300, 0));
        } else {
            cover.hide();
        }
        window.lastPainted = QRegion();
        QExposeEvent expose(QRegion(0, 0, 200, 100));
        QCoreApplication::sendEvent(window.windowHandle(), &expose);
        EXPECT_EQ(window.backingStore()->size(), window.size()) << c.name;
        if (c.givenBack) {
            EXPECT_EQ(window.lastPainted, QRegion(window.rect())) << c.name;
        }
        const auto* store = static_cast<const QImage*>(window.backingStore()->paintDevice());
        EXPECT_EQ(store->pixelColor(window.width() - 1, window.height() - 1), QColor(Qt::darkCyan)) << c.name;
    }
}

}  // namespace
