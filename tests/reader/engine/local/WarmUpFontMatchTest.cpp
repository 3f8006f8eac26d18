// The warm-ups make what a first window and book would otherwise make as
// they open: the drawing warm-up the reading window's title-bar faces, the
// faces' warm-up the common characters' widths, which a parse thread then
// measures with no font of its own, and the faces the first window's parse
// thread measures other sizes with. Font matches are counted at fontconfig,
// which Qt asks once per face it makes, and faces opened at FreeType, once per
// thread and font file (the program exports these definitions, so the
// platform plugin's calls reach them first).
#include "app/foundation/paint/GlyphCache.h"
#include "app/foundation/paint/PaintService.h"
#include "core/parse/xhtml/XHTMLTagHeadAction.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/local/TextMeasure.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QThreadPool>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> fontMatches{0};
std::atomic<int> uiThreadFontMatches{0};
std::atomic<int> facesOpened{0};
std::atomic<int> uiThreadGlyphsLoaded{0};

bool onUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result)
{
    using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
    static const auto real = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
    ++fontMatches;
    if (onUiThread()) ++uiThreadFontMatches;
    return real(config, pattern, result);
}

extern "C" FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face)
{
    using Open = FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "FT_New_Face"));
    ++facesOpened;
    return real(library, path, index, face);
}

extern "C" FT_Error FT_New_Memory_Face(FT_Library library, const FT_Byte* bytes, FT_Long size, FT_Long index,
                                       FT_Face* face)
{
    using Open = FT_Error (*)(FT_Library, const FT_Byte*, FT_Long, FT_Long, FT_Face*);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "FT_New_Memory_Face"));
    ++facesOpened;
    return real(library, bytes, size, index, face);
}

extern "C" FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph, FT_Int32 flags)
{
    using Load = FT_Error (*)(FT_Face, FT_UInt, FT_Int32);
    static const auto real = reinterpret_cast<Load>(dlsym(RTLD_NEXT, "FT_Load_Glyph"));
    if (onUiThread()) ++uiThreadGlyphsLoaded;
    return real(face, glyph, flags);
}

namespace {

// Families no other test draws with, so that only the warm-up can have made
// their faces at the bar's sizes.
struct WarmUpCase {
    const char* family;
    bool whenIdle;
};

class TitleFacesWarmUpTest : public ::testing::TestWithParam<WarmUpCase> {};

// Waits for the idle drawing's timer, a child of the window, to end.
void waitForIdleDrawing(QWidget& window)
{
    auto* timer = window.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    QEventLoop loop;
    QObject::connect(timer, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

// The drawing warm-up of the case's family, at once or while the window idles.
void warmUpDrawing(const WarmUpCase& warmUp)
{
    const QString family = QString::fromLatin1(warmUp.family);
    if (warmUp.whenIdle) {
        QWidget window;
        ReaderInitService::warmUpDrawingWhenIdle(family, &window);
        window.show();
        waitForIdleDrawing(window);
    } else {
        ReaderInitService::warmUpDrawing(family);
    }
}

TEST_P(TitleFacesWarmUpTest, TheBarsFacesAreMatchedBeforeAWindow)
{
    const QString family = QString::fromLatin1(GetParam().family);
    warmUpDrawing(GetParam());

    const int before = fontMatches;
    for (const QFont& font : {QFont(), ReaderInitService::titleFont(family, ReaderInitService::SearchFieldPixels),
                              ReaderInitService::titleFont(family, ReaderInitService::TitleLabelPixels)}) {
        EXPECT_GT(QFontMetrics(font).height(), 0);
    }
    EXPECT_EQ(fontMatches - before, 0);
}

// The search field centres its hint, which may then start anywhere between
// two pixels: its glyphs are the warm-up's wherever it starts.
TEST_P(TitleFacesWarmUpTest, TheSearchFieldsHintIsDrawnFromTheWarmUpsGlyphsWhereverItStarts)
{
    const QString family = QString::fromLatin1(GetParam().family);
    warmUpDrawing(GetParam());

    QImage field(240, 24, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&field);
    painter.setFont(ReaderInitService::titleFont(family, ReaderInitService::SearchFieldPixels));
    const int glyphs = uiThreadGlyphsLoaded;
    for (qreal x : {10.0, 10.25, 10.5, 10.75}) {
        painter.drawText(QPointF(x, 18), QStringLiteral("输入搜索内容, 并回车"));
    }
    EXPECT_EQ(uiThreadGlyphsLoaded - glyphs, 0);
}

// A book's first page often begins with a heading: h1 to h3 are drawn bold at
// their fixed sizes in em, in faces the warm-up has matched, a Chinese one's
// common characters from glyphs it made.
TEST_P(TitleFacesWarmUpTest, TheLargestHeadingsFacesAreMatchedBeforeAWindow)
{
    QString family = QString::fromLatin1(GetParam().family);
    warmUpDrawing(GetParam());

    const int matches = uiThreadFontMatches;
    const int glyphs = uiThreadGlyphsLoaded;
    QImage page(64, 48, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&page);
    PaintService paint(&painter);
    for (int level = 0; level < 3; ++level) {
        const double em = XHTMLTagHeadAction::sizeFactor(XHTMLTagHeadAction::FirstKind + level);
        paint.setTextStyle(static_cast<int>(ReaderInitService::DefaultTextSize * em), true, false, false, false,
                           &family);
        for (const char* character : {"H", "\xE4\xB8\xAD", "\xE5\x9B\xBD"}) {  // H, 中, 国
            paint.drawString(QPointF(20, 40), character);  // a whole pixel, as a page draws
        }
    }
    paint.flush();
    EXPECT_EQ(uiThreadFontMatches - matches, 0);
    EXPECT_EQ(uiThreadGlyphsLoaded - glyphs, 0);
}

INSTANTIATE_TEST_SUITE_P(AtOnceAndWhenIdle, TitleFacesWarmUpTest,
                         ::testing::Values(WarmUpCase{"DejaVu Serif", false},
                                           WarmUpCase{"WenQuanYi Micro Hei Mono", true}),
                         [](const ::testing::TestParamInfo<WarmUpCase>& info) {
                             return std::string(info.param.whenIdle ? "WhenIdle" : "AtOnce");
                         });

// The catalog's rows are drawn in the widgets' font at the catalog's size:
// after the warm-up a title of common characters matches no face, and loads
// only the glyphs its places between pixels need (each character was drawn on
// a whole pixel), a fraction of what the title costs at a size not drawn.
TEST(WarmUpFontMatchTest, ACatalogTitleOfCommonCharactersIsDrawnFromTheWarmUpsGlyphs)
{
    ReaderInitService::warmUpDrawing(QStringLiteral("DejaVu Sans"));
    const QString title = QStringLiteral("1. 中国的学生 (Chapter)");
    QImage row(240, 24, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&row);
    const auto glyphsLoadedToDraw = [&](const QFont& font) {
        painter.setFont(font);
        const int before = uiThreadGlyphsLoaded;
        painter.drawText(QPointF(0, 18), title);
        return uiThreadGlyphsLoaded - before;
    };
    const int matches = uiThreadFontMatches;
    const int warm = glyphsLoadedToDraw(ReaderInitService::catalogFont());
    EXPECT_EQ(uiThreadFontMatches - matches, 0);
    QFont undrawn = ReaderInitService::catalogFont();
    undrawn.setPixelSize(ReaderInitService::CatalogPixels + 1);
    const int cold = glyphsLoadedToDraw(undrawn);
    EXPECT_LT(warm * 3, cold) << warm << " glyphs loaded after the warm-up, " << cold << " at a size it did not draw";
}

// A page is painted on a window, whose painter takes the application's
// direction, with its glyphs on whole pixels: the characters the warm-up drew
// at the body size are in the glyph tables that painter finds, each laid out
// at its next use instead of being drawn as text once more, and their glyphs
// are made.
TEST(WarmUpFontMatchTest, AWindowsPageFindsTheGlyphTablesAndGlyphsTheWarmUpMade)
{
    const QString family = QStringLiteral("DejaVu Sans");
    ReaderInitService::warmUpDrawing(family);
    struct Page : QWidget {
        QString family;
        std::vector<int> fonts;
        int glyphsLoaded = -1;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            PaintService paint(&painter);
            paint.setTextStyle(ReaderInitService::DefaultTextSize, false, false, false, false, &family);
            const std::shared_ptr<GlyphCache> glyphs =
                GlyphCache::forFont(painter.font(), paint.resolution(), paint.direction());
            const char* characters[] = {"a", "7", "\xE7\x9A\x84", "\xEF\xBC\x8C"};  // a, 7, 的, ，
            for (const char* character : characters) {
                fonts.push_back(glyphs->glyph(QString::fromUtf8(character).toUcs4().front()).font);
            }
            const int before = uiThreadGlyphsLoaded;
            int x = 7;
            for (const char* character : characters) paint.drawString(QPointF(x += 20, 20), character);
            paint.flush();
            glyphsLoaded = uiThreadGlyphsLoaded - before;
        }
    } page;
    page.family = family;
    page.resize(120, 32);
    // Painted as a window paints (a widget rendered onto a picture shares
    // the picture's painter).
    page.show();
    QElapsedTimer clock;
    clock.start();
    while (page.fonts.empty() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(page.fonts.size(), 4u);
    for (int font : page.fonts) EXPECT_NE(font, GlyphCache::DrawText);
    EXPECT_EQ(page.glyphsLoaded, 0);
}

// The idle drawing makes fonts on the UI thread, as the window's first paint
// makes its own: it starts once that frame is handed over, never before.
TEST(WarmUpFontMatchTest, TheIdleDrawingWaitsForTheWindowsFirstFrame)
{
    const QString family = QStringLiteral("DejaVu Math TeX Gyre");  // drawn on the UI thread by no other test
    QWidget window;
    window.resize(64, 32);
    ReaderInitService::warmUpDrawingWhenIdle(family, &window);
    const int before = uiThreadFontMatches;
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(uiThreadFontMatches - before, 0);

    window.show();
    waitForIdleDrawing(window);
    EXPECT_GT(uiThreadFontMatches - before, 0);
}

// A parse thread measures a book's first page at the default size: its
// common characters' widths are the process's from the warm-up, so the
// thread makes no font for them.
TEST(WarmUpFontMatchTest, AParseThreadMeasuresTheCommonCharactersWithoutAFont)
{
    const QString family = QStringLiteral("DejaVu Sans Mono");  // measured at this size by no other test
    ReaderInitService::warmUpFaces(family);
    ReaderInitService::waitForWarmUp();

    const int before = fontMatches;
    std::thread([&] {
        for (const char* character : {"a", "Z", "7", " ", ".", "/", "@", "\xC2\xA9", "\xE7\x9A\x84", "\xEF\xBC\x8C"}) {
            EXPECT_GT(TextMeasure::width(family, ReaderInitService::DefaultTextSize, character), 0) << character;
        }
    }).join();
    EXPECT_EQ(fontMatches - before, 0);
}

// A book's headings are measured at sizes the warm-up did not measure, by the
// first window's parse: on the thread the warm-up opened the faces on, a new
// size is made from them (each face opened builds its hinting tables from its
// whole character map on its first glyph). A pool taken later is a new one.
TEST(WarmUpFontMatchTest, TheFirstParsePoolMeasuresANewSizeWithTheFacesTheWarmUpOpened)
{
    const QString family = QStringLiteral("DejaVu Math TeX Gyre");  // measured by no other test
    ReaderInitService::warmUpFaces(family);
    ReaderInitService::waitForWarmUp();

    const std::unique_ptr<QThreadPool> first = ReaderInitService::takeParsePool();
    const std::unique_ptr<QThreadPool> later = ReaderInitService::takeParsePool();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(first->maxThreadCount(), 1);
    EXPECT_EQ(later->maxThreadCount(), 1);
    const int before = facesOpened;
    std::atomic<int> width{0};
    first->start([&] { width = TextMeasure::width(family, 31, "H"); });
    first->waitForDone();
    EXPECT_GT(width, 0);
    EXPECT_EQ(facesOpened - before, 0);

    later->start([&] { width = TextMeasure::width(family, 33, "H"); });
    later->waitForDone();
    EXPECT_GT(width, 0);
    EXPECT_GT(facesOpened - before, 0);
}

}  // namespace
