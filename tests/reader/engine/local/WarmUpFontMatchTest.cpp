// The warm-ups make what a first window and book would otherwise make as
// they open: the drawing warm-up the reading window's title-bar faces, the
// faces' warm-up the common characters' widths, which a parse thread then
// measures with no font of its own. Font matches are counted at fontconfig,
// which Qt asks once per face it makes (the program exports this definition,
// so the platform plugin's calls reach it first).
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/local/TextMeasure.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFontMetrics>
#include <QObject>
#include <QTimer>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <QThreadPool>

#include <atomic>
#include <string>
#include <thread>

namespace {

std::atomic<int> fontMatches{0};

}  // namespace

extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result)
{
    using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
    static const auto real = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
    ++fontMatches;
    return real(config, pattern, result);
}

namespace {

// Families no other test draws with, so that only the warm-up can have made
// their faces at the bar's sizes.
struct WarmUpCase {
    const char* family;
    bool whenIdle;
};

class TitleFacesWarmUpTest : public ::testing::TestWithParam<WarmUpCase> {};

// Waits for the idle drawing's timer, a child of owner, to end.
void waitForIdleDrawing(QObject& owner)
{
    auto* timer = owner.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    QEventLoop loop;
    QObject::connect(timer, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST_P(TitleFacesWarmUpTest, TheBarsFacesAreMatchedBeforeAWindow)
{
    const QString family = QString::fromLatin1(GetParam().family);
    QObject owner;
    if (GetParam().whenIdle) {
        ReaderInitService::warmUpDrawingWhenIdle(family, &owner);
        waitForIdleDrawing(owner);
    } else {
        ReaderInitService::warmUpDrawing(family);
    }

    const int before = fontMatches;
    for (const QFont& font : {QFont(), ReaderInitService::titleFont(family, ReaderInitService::SearchFieldPixels),
                              ReaderInitService::titleFont(family, ReaderInitService::TitleLabelPixels)}) {
        EXPECT_GT(QFontMetrics(font).height(), 0);
    }
    EXPECT_EQ(fontMatches - before, 0);
}

INSTANTIATE_TEST_SUITE_P(AtOnceAndWhenIdle, TitleFacesWarmUpTest,
                         ::testing::Values(WarmUpCase{"DejaVu Serif", false},
                                           WarmUpCase{"WenQuanYi Micro Hei Mono", true}),
                         [](const ::testing::TestParamInfo<WarmUpCase>& info) {
                             return std::string(info.param.whenIdle ? "WhenIdle" : "AtOnce");
                         });

// A parse thread measures a book's first page at the default size: its
// common characters' widths are the process's from the warm-up, so the
// thread makes no font for them.
TEST(WarmUpFontMatchTest, AParseThreadMeasuresTheCommonCharactersWithoutAFont)
{
    const QString family = QStringLiteral("DejaVu Sans Mono");  // measured at this size by no other test
    ReaderInitService::warmUpFaces(family);
    QThreadPool::globalInstance()->waitForDone();

    const int before = fontMatches;
    std::thread([&] {
        for (const char* character : {"a", "Z", "7", " ", ".", "/", "@", "\xC2\xA9", "\xE7\x9A\x84", "\xEF\xBC\x8C"}) {
            EXPECT_GT(TextMeasure::width(family, ReaderInitService::DefaultTextSize, character), 0) << character;
        }
    }).join();
    EXPECT_EQ(fontMatches - before, 0);
}

}  // namespace
