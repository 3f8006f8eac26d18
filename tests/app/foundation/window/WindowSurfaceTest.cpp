#include "app/foundation/window/WindowSurface.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Paints itself in one colour and notes whether the surface's worker was
// over at its first paint.
class Painted : public QWidget {
public:
    void paintEvent(QPaintEvent*) override {
        if (paints++ == 0) workerOverAtFirstPaint = surface && surface->finished();
        QPainter(this).fillRect(rect(), Qt::darkCyan);
    }
    QPointer<WindowSurface> surface;
    int paints = 0;
    bool workerOverAtFirstPaint = false;
};

TEST(WindowSurfaceTest, TheWorkerIsOverBeforeTheWindowFirstPaintsIntoItsStore) {
    struct Case {
        const char* name;
        QSize resizedTo;
        // Shown with its updates off, which its owner turns on after the
        // expose, telling the surface first.
        bool updatesOffAtExpose;
    } cases[] = {{"shown at its size", {}, false},
                 {"resized before it is shown", {900, 700}, false},
                 {"exposed with its updates off", {}, true}};
    for (const Case& c : cases) {
        Painted window;
        window.resize(1600, 1200);
        window.surface = new WindowSurface(&window);
        if (c.resizedTo.isValid()) window.resize(c.resizedTo);
        if (c.updatesOffAtExpose) window.setUpdatesEnabled(false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000)) << c.name;
        if (c.updatesOffAtExpose) {
            EXPECT_EQ(0, window.paints) << c.name;
            window.surface->beforeFirstPaint();
            window.setUpdatesEnabled(true);
        }
        window.repaint();
        EXPECT_GT(window.paints, 0) << c.name;
        EXPECT_TRUE(window.workerOverAtFirstPaint) << c.name;
        const auto* store = static_cast<const QImage*>(window.backingStore()->paintDevice());
        const QSize size = window.size();
        EXPECT_EQ(store->pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::darkCyan)) << c.name;
    }
}

// The store goes with the window; the worker ends first.
TEST(WindowSurfaceTest, AWindowDeletedUnshownEndsTheWorkerBeforeItsStoreGoes) {
    auto* window = new QWidget;
    window->resize(1600, 1200);
    QPointer<WindowSurface> surface = new WindowSurface(window);
    delete window;
    EXPECT_TRUE(surface.isNull());
}

}  // namespace
