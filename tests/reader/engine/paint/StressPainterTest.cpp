/*
 * Draws stresses onto small images and checks the result by single pixels, by regions or against a
 * second image. A test gets its stresses from mark() or from a TextSelection and hands them to
 * draw(), which paints them over the fixture's two-line page; the wave line and the expected
 * pictures go through render() directly. The painter belongs to the fixture and outlives each
 * image, so the note marks it gathered while painting can still be looked up afterwards, until
 * beginPaint() drops them.
 */
#include "app/foundation/theme/PageStyle.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/paint/PictureCache.h"
#include "reader/engine/paint/StressPainter.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"
#include "tests/reader/engine/support/PageFixture.h"
#include "tests/reader/engine/support/PaintCanvas.h"
#include "tests/reader/engine/support/StressRecord.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace PageFixture;

namespace {

// One page of two lines, paragraph 1 elements 0..9 and 10..19; each area is
// 10 pixels wide, the text bands run 5..25 and 35..55.
class StressPainterTest : public ::testing::Test {
protected:
    StressPainterTest() : painter(&pictures)
    {
        addLine(page, 0, 1, 0, "abcdefghij");
        addLine(page, 0, 1, 10, "klmnopqrst");
        // The bookmark test leans on this range: it starts at paragraph 1 element 0, so a bookmark
        // from paragraph 0 begins before the page and one at paragraph 2 element 3 begins after
        // it.
        setRange(page, 0, 1, 0, 2, 0);
        theme.id = "4";
        theme.textColor = "#111111";
        theme.noteMarkImage = ":/reader/reader/noteid.png";
        // Six entries, so the indexes 0 to 5 have a colour of their own; the palette test uses 9
        // as one past the end.
        theme.highlightColors = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff", "#ff00ff"};
    }

    // Makes a record and its wrapper, both owned by the fixture, and returns the wrapper. The
    // default background "0" picks the first palette entry, red. Growing the vectors moves only
    // the unique_ptrs, so pointers returned earlier stay valid.
    TextStress* mark(int type, qint64 from, qint64 to, const char* background = "0")
    {
        std::unique_ptr<Stress> stress = stressRecord(type, from, to);
        stress->background = background;
        stress->commentcontent = "note";
        // The wrapper gets the raw pointer first; moving the unique_ptr into records afterwards
        // leaves the record at the same address.
        owned.push_back(std::make_unique<TextStress>(stress.get()));
        records.push_back(std::move(stress));
        return owned.back().get();
    }

    // x shifts the page to the right on the canvas, and the closing 20 is the line space from
    // which the height of a fill follows.
    QImage draw(const std::vector<AbstractTextStressBase*>& items, int x = 0)
    {
        return render([&](PaintService* p) { painter.paintHighlightData(p, &page, x, items, theme, 20); });
    }

    // With steps that do nothing this gives the blank canvas that other images are compared with.
    static QImage render(const std::function<void(PaintService*)>& steps)
    {
        return PaintCanvas::paint(QSize(200, 100), steps);
    }


    // Compares channel by channel and allows a difference of 2, since blending with white may
    // round either way.
    static bool near(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    }

    TextPage page;
    PageStyle theme;
    // Declared before painter, which takes its address, so it is built first and destroyed last.
    PictureCache pictures;
    StressPainter painter;
    // Declared before owned, so the wrappers go before the records they were built on.
    std::vector<std::unique_ptr<Stress>> records;
    std::vector<std::unique_ptr<TextStress>> owned;
};

TEST_F(StressPainterTest, MarksPaintInThePaletteEntryOfTheirBackgroundIndex)
{
    // Index 2 has an entry of its own. An index past the end, a colour in place of an index and an
    // empty string all fall back to entry 0, red.
    struct Case {
        const char* background;
        const char* colour;
    } cases[] = {{"2", "#0000ff"}, {"0", "#ff0000"}, {"9", "#ff0000"}, {"#00ff00", "#ff0000"}, {"", "#ff0000"}};
    for (const Case& c : cases) {
        TextStress* highlight = mark(StressHighlight, number(0, 1, 2), number(0, 1, 4), c.background);
        EXPECT_EQ(StressPainter::paletteColour(*highlight->getStress(), theme), QColor(c.colour)) << c.background;
        const QImage drawn = draw({highlight});
        // Element 2 spans x 20 to 30 and the first text band y 5 to 25, so this point lies well
        // inside the fill.
        EXPECT_TRUE(near(drawn.pixelColor(25, 15), PaintCanvas::overWhite(QColor(c.colour)))) << c.background;
    }
}

TEST_F(StressPainterTest, AHighlightFillsFromTwoThirdsOfTheLineSpaceAboveTheTextToItsBottom)
{
    // Line space 20: 2 * (20 / 3) = 12 pixels above the text top of 35.
    TextStress* highlight = mark(StressSearchHit, number(0, 1, 12), number(0, 1, 13));
    const QImage drawn = draw({highlight});
    const QColor red = PaintCanvas::overWhite(Qt::red);
    // Row 23 is the first one filled and row 22 is still white. At the bottom the band ends at 55,
    // and x 45 belongs to element 14, one past the end of the hit.
    EXPECT_TRUE(near(drawn.pixelColor(25, 35 - 12), red));
    EXPECT_EQ(drawn.pixelColor(25, 35 - 13), QColor(Qt::white));
    EXPECT_TRUE(near(drawn.pixelColor(25, 54), red));
    EXPECT_EQ(drawn.pixelColor(25, 56), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(45, 40), QColor(Qt::white));
}

TEST_F(StressPainterTest, TheSelectionPaintsInTheWindowsColourAndMarksInTheirOwn)
{
    TextSelection selection;
    selection.initSelectionParameter(page.lines[0]->areas[1]);
    selection.setEndPosition(page.lines[0]->areas[2]);
    selection.getStress()->background = "2";  // never read while a colour is given
    selection.setTextSelectionStyle("#00ff00");
    // Element 6 starts at x 60, clear of the selected areas at x 10 to 30, so each pixel below
    // shows one stress alone.
    TextStress* highlight = mark(StressHighlight, number(0, 1, 6), number(0, 1, 7), "2");
    QImage drawn = draw({&selection, highlight});
    EXPECT_TRUE(near(drawn.pixelColor(15, 15), PaintCanvas::overWhite(Qt::green)));
    EXPECT_TRUE(near(drawn.pixelColor(65, 15), PaintCanvas::overWhite(Qt::blue)));
    // Without a colour from the window the palette entry stands in.
    selection.setTextSelectionStyle("");
    drawn = draw({&selection});
    EXPECT_TRUE(near(drawn.pixelColor(15, 15), PaintCanvas::overWhite(Qt::blue)));
}

TEST_F(StressPainterTest, UnderlinesAndWaveLinesRunBelowTheText)
{
    TextStress* underline = mark(StressUnderline, number(0, 1, 0), number(0, 1, 3));
    // The rectangle ends on y 24; the line lies 2 below it.
    const QImage drawn = draw({underline});
    // White has a green value of 255 and red has 0. Asking for a drop of more than 100 still
    // accepts a line softened at its edges.
    EXPECT_GT(255 - drawn.pixelColor(20, 26).green(), 100);
    EXPECT_EQ(drawn.pixelColor(20, 15), QColor(Qt::white));

    // Arcs start at x 100 and 115 under a rectangle from 100 to 130.
    TextStress* wave = mark(StressWaveLine, number(0, 1, 0), number(0, 1, 3));
    // Calls drawStress() itself with a made-up rectangle, so the pen has to be set here. The width
    // of 30 holds two arcs, from 100 to 114 and from 115 to 129.
    const QImage waved = render([&](PaintService* p) {
        p->setPen(QPen(Qt::red, 2));
        painter.drawStress({{100, 20, 130, 40}}, wave->getStress(), p, theme, 20);
    });
    const QImage expected = render([&](PaintService* p) {
        p->setPen(QPen(Qt::red, 2));
        QPainterPath path;
        for (int x : {100, 115}) {
            path.moveTo(x, 40);
            path.cubicTo(x + 5, 47, x + 10, 47, x + 14, 40);
        }
        p->getPainter()->drawPath(path);
    });
    EXPECT_EQ(waved, expected);
}

TEST_F(StressPainterTest, NoteMarksAreRememberedForClicksUntilTheNextPaint)
{
    TextStress* noted = mark(StressUnderlineNote, number(0, 1, 12), number(0, 1, 14));
    TextStress* plain = mark(StressUnderline, number(0, 1, 2), number(0, 1, 3));
    const QImage drawn = draw({plain, noted});
    ASSERT_EQ(painter.getNoteMarks().size(), 1u);
    // The mark sits at (x1 - 5, y1 - 9) to (x1 + 4, y1) of the first rectangle: x1 20, y1 35.
    EXPECT_EQ(painter.getNoteMarks()[0].rect, QRect(QPoint(15, 26), QPoint(24, 35)));
    EXPECT_NE(drawn.copy(15, 26, 10, 10), render([](PaintService*) {}).copy(15, 26, 10, 10));
    for (QPoint inside : {QPoint(15, 26), QPoint(24, 35)}) {
        EXPECT_EQ(painter.findStressFromIconPoint(inside), noted->getStress());
    }
    // One pixel past the left, right and bottom edges.
    for (QPoint outside : {QPoint(14, 26), QPoint(25, 30), QPoint(20, 36)}) {
        EXPECT_EQ(painter.findStressFromIconPoint(outside), nullptr);
    }
    painter.beginPaint();
    EXPECT_EQ(painter.findStressFromIconPoint(QPoint(20, 30)), nullptr);
}

TEST_F(StressPainterTest, ABookmarkIconShowsOnlyOnThePageWhereTheBookmarkStarts)
{
    const QImage blank = render([](PaintService*) {});
    TextStress* here = mark(StressBookmark, number(0, 1, 0), number(0, 1, 0));
    EXPECT_NE(draw({here}, 100), blank);
    // The page starts at x 100, so the left half of the canvas has to stay blank.
    EXPECT_EQ(draw({here}, 100).copy(0, 0, 100, 100), blank.copy(0, 0, 100, 100));
    TextStress* later = mark(StressBookmark, number(0, 2, 3), number(0, 2, 3));
    EXPECT_EQ(draw({later}, 100), blank);
    // Its line began on the page before (the left page of a spread, or in the
    // layout of another device): the ribbon is that page's alone.
    TextStress* before = mark(StressBookmark, number(0, 0, 5), number(0, 1, 3));
    EXPECT_EQ(draw({before}, 100), blank);
    // mark() gives bookmarks a comment text too, yet that leaves no note mark to click.
    EXPECT_TRUE(painter.getNoteMarks().empty());
}

TEST_F(StressPainterTest, TranslationsWriteTheirTextAboveTheFill)
{
    TextStress* translation = mark(StressTranslation, number(0, 1, 12), number(0, 1, 15));
    const QImage drawn = draw({translation});
    // The fill reaches up to 35 - 12; the text stands above it.
    bool written = false;
    // Looks for one pixel that is not white in the rows above the fill, so the test does not
    // depend on the shapes of a font.
    for (int y = 0; y < 23 && !written; ++y) {
        for (int x = 20; x < 80 && !written; ++x) {
            written = drawn.pixelColor(x, y) != QColor(Qt::white);
        }
    }
    EXPECT_TRUE(written);
}

}  // namespace
