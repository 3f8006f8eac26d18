#include "app/foundation/system/FontService.h"
#include "tests/support/qt/MessageCapture.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The mappings of the file in this process.
int mappingsOf(const QString& path) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    int count = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.endsWith(' ' + path.toUtf8())) ++count;
    }
    return count;
}

}  // namespace

TEST(FontServiceTest, FontFileGivesItsFamilyEveryTime) {
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFileInfo::exists(font)) GTEST_SKIP() << "no DejaVu font on this system";
    FontService service;
    EXPECT_EQ(service.loadFontFamilyFromFiles(font), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(service.loadFontFamilyFromFiles(font), QStringLiteral("DejaVu Sans"));
}

TEST(FontServiceTest, ImageGivesNoFamilyAndNoMessage) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("picture.ttf"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png, "PNG"));
    MessageCapture capture;
    EXPECT_EQ(FontService().loadFontFamilyFromFiles(png), QString());
    EXPECT_EQ(capture.count(QStringLiteral("Open font file error")), 0);
}

TEST(FontServiceTest, MissingFileGivesNoFamilyAndOneMessage) {
    MessageCapture capture;
    EXPECT_EQ(FontService().loadFontFamilyFromFiles(QStringLiteral("/no/such/font.ttf")), QString());
    EXPECT_EQ(capture.texts(QtDebugMsg).filter(QStringLiteral("Open font file error")).size(), 1);
}

TEST(FontServiceTest, SharedFamilyIsMappedOnceHoweverManyThreadsMeasureIt) {
    // A family no other test registers, so its faces would come from the system file.
    const QString family = QStringLiteral("DejaVu Sans Mono");
    const QString file = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    if (!QFileInfo::exists(file)) GTEST_SKIP() << "no DejaVu Sans Mono on this system";
    ASSERT_TRUE(FontService::shareInstalledFamily(family));
    ASSERT_TRUE(FontService::shareInstalledFamily(family));
    // Measured here first, as the UI thread has: the shaper's process-wide
    // set-up is done once, before the threads.
    ASSERT_GT(QFontMetrics(QFont(family)).horizontalAdvance(QStringLiteral("Mapped once")), 0);
    const int before = mappingsOf(file);
    ASSERT_GE(before, 1);

    // Each thread keeps its faces until it ends: the threads wait, having measured, until counted.
    constexpr int Threads = 3;
    std::mutex lock;
    std::condition_variable changed;
    int measured = 0;
    int widths = 0;
    bool counted = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back([&, i] {
            QFont font(family);
            font.setPixelSize(14 + i);
            const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("Mapped once"));
            std::unique_lock<std::mutex> locker(lock);
            widths += width > 0 ? 1 : 0;
            ++measured;
            changed.notify_all();
            changed.wait(locker, [&] { return counted; });
        });
    }
    int during = 0;
    {
        std::unique_lock<std::mutex> locker(lock);
        changed.wait(locker, [&] { return measured == Threads; });
        during = mappingsOf(file);
        counted = true;
        changed.notify_all();
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(widths, Threads);
    EXPECT_EQ(during, before);
}

TEST(FontServiceTest, FamilyNotInstalledIsNotShared) {
    EXPECT_FALSE(FontService::shareInstalledFamily(QStringLiteral("No Such Family Lumenary")));
}
