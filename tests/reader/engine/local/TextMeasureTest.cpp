#include "reader/engine/local/TextMeasure.h"

#include "app/foundation/paint/FallbackFont.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The family's descent at the default size, asked on a thread of its own while
// the toolkit's default size is changed: a thread that measures it itself,
// building the family's engines for it, gives another value than the one kept.
int descentOnAThreadWithTheDefaultSizeChanged(const QString& family)
{
    const QFont before = QGuiApplication::font();
    QFont larger = before;
    larger.setPixelSize(80);
    QGuiApplication::setFont(larger);
    int descent = -1;
    std::thread([&] { descent = TextMeasure::descent(family, 0); }).join();
    QGuiApplication::setFont(before);
    return descent;
}

// The layout sets a line's baseline by this descent: the measuring's font has
// the fallback face behind the family, which must not change it.
TEST(TextMeasureTest, TheDescentKeptFromTheMeasuringIsTheToolkitsForTheFamilyAlone)
{
    struct Case {
        QString family;
        int pixelSize;
    };
    const Case cases[] = {
        {QStringLiteral("WenQuanYi Micro Hei"), 18},
        {QStringLiteral("WenQuanYi Micro Hei"), 37},
        {FallbackFont::narrowMarks(), 9},
        {FallbackFont::narrowMarks(), 18},
        {QStringLiteral("DejaVu Serif"), 26},
        {FallbackFont::family(), 18},
    };
    for (const Case& c : cases) {
        QFont alone(c.family);
        alone.setPixelSize(c.pixelSize);
        const int expected = QFontMetrics(alone).descent();
        EXPECT_GT(expected, 0) << qPrintable(c.family) << " " << c.pixelSize;
        EXPECT_EQ(TextMeasure::descent(c.family, c.pixelSize), expected) << qPrintable(c.family) << " " << c.pixelSize;
        // Pages are prepared on a thread of the window's pool, with metrics of its own.
        int onWorker = -1;
        std::thread([&] { onWorker = TextMeasure::descent(c.family, c.pixelSize); }).join();
        EXPECT_EQ(onWorker, expected) << qPrintable(c.family) << " " << c.pixelSize << " on a worker";
    }
}

TEST(TextMeasureTest, ADescentMeasuredOnOneThreadIsNotMeasuredAgainOnAnother)
{
    // The page thread would build the family's engines for it alone.
    const QString family = QStringLiteral("DejaVu Sans Mono");  // measured by no other test
    const int onFirstThread = TextMeasure::descent(family, 0);
    const int onSecondThread = descentOnAThreadWithTheDefaultSizeChanged(family);
    EXPECT_GT(onFirstThread, 0);
    EXPECT_EQ(onSecondThread, onFirstThread);
}

// The page thread sets the lines of each size the parse measured on the
// family's descent: a parse thread that measures a width at a size notes the
// descent from the engines it has built, so the page thread builds none.
TEST(TextMeasureTest, AWidthMeasuredAtASizeLeavesItsDescentForTheOtherThreads)
{
    const QString family = QStringLiteral("WenQuanYi Micro Hei Mono");  // measured by no other test
    int parseWidth = -1;
    std::thread([&] { parseWidth = TextMeasure::width(family, 0, "a"); }).join();
    const int onPageThread = descentOnAThreadWithTheDefaultSizeChanged(family);
    QFont alone(family);
    const int expected = QFontMetrics(alone).descent();
    EXPECT_GT(parseWidth, 0);
    EXPECT_GT(expected, 0);
    EXPECT_EQ(onPageThread, expected);
}

}  // namespace
