// The page number under a page is shaped once, for its measure and its
// drawing, and not again while repaints show the same number. Shapings are
// counted at HarfBuzz, which Qt asks to shape each run of text.
#include "app/foundation/paint/PaintService.h"
#include "tests/reader/engine/paint/PaintFixture.h"
#include "tests/reader/engine/support/PaintCanvas.h"
#include "tests/support/qt/TextShapings.h"

namespace {

class PageNumberShapingTest : public PaintFixture {
protected:
    // A spread's two numbers, first the left page's.
    void paintNumbers(int left, int total)
    {
        PaintCanvas::paint(QSize(480, 430), [&](PaintService* p) {
            painter->drawPageNumber(0, 400, left, total, p);
            painter->drawPageNumber(240, 400, left + 1, total, p);
        });
    }
};

TEST_F(PageNumberShapingTest, ATurnShapesEachNumberOnceAndARepaintNone)
{
    paintNumbers(7, 120);
    const int beforeTurn = TextShapings::count();
    paintNumbers(9, 120);
    EXPECT_EQ(TextShapings::count() - beforeTurn, 2) << "one shaping per number";
    const int beforeRepaint = TextShapings::count();
    paintNumbers(9, 120);
    EXPECT_EQ(TextShapings::count() - beforeRepaint, 0) << "a repaint of the same numbers";
}

}  // namespace
