// The page number under a page is shaped once, for its measure and its
// drawing, and not again while repaints show the same number. Shapings are
// counted at HarfBuzz, which Qt asks to shape each run of text (the program
// exports this definition, so Qt's calls reach it first).
#include "app/foundation/paint/PaintService.h"
#include "tests/reader/engine/paint/PaintFixture.h"
#include "tests/reader/engine/support/PaintCanvas.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> textShapings{0};

}  // namespace

extern "C" int hb_shape_full(void* font, void* buffer, const void* features, unsigned int featureCount,
                             const char* const* shapers)
{
    using Shape = int (*)(void*, void*, const void*, unsigned int, const char* const*);
    static const auto real = reinterpret_cast<Shape>(dlsym(RTLD_NEXT, "hb_shape_full"));
    ++textShapings;
    return real(font, buffer, features, featureCount, shapers);
}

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
    const int beforeTurn = textShapings;
    paintNumbers(9, 120);
    EXPECT_EQ(textShapings - beforeTurn, 2) << "one shaping per number";
    const int beforeRepaint = textShapings;
    paintNumbers(9, 120);
    EXPECT_EQ(textShapings - beforeRepaint, 0) << "a repaint of the same numbers";
}

}  // namespace
