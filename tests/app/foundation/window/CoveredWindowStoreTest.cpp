#include "app/foundation/window/CoveredWindowStore.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Paints itself in one colour and counts its paints.
class Painted : public QWidget {
public:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkCyan);
    }
    int paints = 0;
};

// The covered window with its store painted, and a cover over it at the
// given place, shown; the covered window's paints are counted from then.
struct Windows {
    explicit Windows(const QRect& coverAt) {
        covered.setGeometry(100, 100, 640, 480);
        covered.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&covered, 60000));
        covered.repaint();
        cover = new QWidget;
        cover->setGeometry(coverAt);
        store = new CoveredWindowStore(cover, &covered);
        covered.paints = 0;
        cover->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(cover, 60000));
    }
    ~Windows() { delete cover; }

    Painted covered;
    QWidget* cover = nullptr;
    QPointer<CoveredWindowStore> store;
};

TEST(CoveredWindowStoreTest, AWindowCoveredWholeGivesBackItsStoreAndIsPaintedWholeOnceUncovered) {
    Windows windows(QRect(100, 100, 640, 480));
    ASSERT_TRUE(windows.store->released());
    EXPECT_LT(windows.covered.backingStore()->size().width() * windows.covered.backingStore()->size().height(), 16);

    windows.cover->hide();
    EXPECT_FALSE(windows.store->released());
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.covered.paints > 0; }, 60000));
    EXPECT_EQ(windows.covered.backingStore()->size(), windows.covered.size());
    const auto* image = static_cast<const QImage*>(windows.covered.backingStore()->paintDevice());
    EXPECT_EQ(image->pixelColor(639, 479), QColor(Qt::darkCyan));
    EXPECT_EQ(image->pixelColor(0, 0), QColor(Qt::darkCyan));
}

TEST(CoveredWindowStoreTest, AWindowCoveredInPartKeepsItsStore) {
    struct Case {
        const char* name;
        QRect coverAt;
    } cases[] = {{"smaller", {150, 150, 400, 300}}, {"moved off", {300, 100, 640, 480}}};
    for (const Case& c : cases) {
        Windows windows(c.coverAt);
        EXPECT_FALSE(windows.store->released()) << c.name;
        EXPECT_EQ(windows.covered.backingStore()->size(), windows.covered.size()) << c.name;
    }
}

TEST(CoveredWindowStoreTest, ACoverMovedOffPaintsTheCoveredWindowAgain) {
    Windows windows(QRect(100, 100, 640, 480));
    ASSERT_TRUE(windows.store->released());
    windows.cover->move(400, 100);
    EXPECT_FALSE(windows.store->released());
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.covered.paints > 0; }, 60000));
    EXPECT_EQ(windows.covered.backingStore()->size(), windows.covered.size());
}

}  // namespace
