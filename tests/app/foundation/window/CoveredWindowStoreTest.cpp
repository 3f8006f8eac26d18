#include "app/foundation/window/CoveredWindowStore.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QExposeEvent>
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

TEST(CoveredWindowStoreTest, TheStoreGoesWhileAnActiveWindowCoversTheWindowWholeAndComesBackPainted) {
    struct Case {
        const char* name;
        QRect cover;  // relative to the window's geometry
        bool givenBack;
    } cases[] = {
        {"covered whole", {-10, -10, 820, 620}, true},
        {"a smaller window over it", {100, 100, 300, 200}, false},
    };
    for (const Case& c : cases) {
        Painted window;
        window.setGeometry(100, 100, 800, 600);
        new CoveredWindowStore(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.name;
        window.repaint();
        ASSERT_EQ(window.backingStore()->size(), window.size()) << c.name;

        QWidget cover;
        cover.setGeometry(c.cover.translated(window.geometry().topLeft()));
        cover.show();
        cover.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&cover)) << c.name;
        EXPECT_EQ(window.backingStore()->size() != window.size(), c.givenBack) << c.name;

        // What the window system asks for when the cover goes.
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
