// The characters of the page laid out ahead are found in the glyph cache in
// the same idle, so the paint of the turn to it lays none of them out.
// Shapings are counted at HarfBuzz, which Qt asks to shape each run of text.
#include "app/foundation/paint/PaintService.h"
#include "tests/reader/engine/facade/FacadeFixture.h"
#include "tests/support/qt/TextShapings.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QtMath>

#include <string>

namespace {

// Twenty CJK characters of the page's own, which no other page shows.
std::string charactersOf(int page)
{
    std::string text;
    for (int i = 0; i < 20; ++i) {
        const char32_t c = 0x7A00 + static_cast<char32_t>(page * 20 + i);
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

class SpareGlyphsTest : public FacadeFixture {
protected:
    // A paint under the reading mutex on an image of the resolution, by a
    // painter of the layout direction (a widget's painter takes the widget's).
    void paintOnly(PageIndexService::PageNum mode, int dpi, Qt::LayoutDirection direction)
    {
        QImage image(2 * Width, Height, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        image.fill(Qt::white);
        QPainter device(&image);
        device.setLayoutDirection(direction);
        PaintService painter(&device);
        QMutexLocker locker(&readingMutex);
        facade->paint(&painter, mode);
    }
};

TEST_F(SpareGlyphsTest, TheTurnsPaintLaysOutNoCharacterOfThePageLaidOutAhead)
{
    struct Case {
        PageIndexService::PageNum mode;
        int dpi;
        Qt::LayoutDirection direction;
        int firstPage;  // of the book's pages, so that each case meets characters of its own
    } cases[] = {{PageIndexService::SinglePage, 96, Qt::LayoutDirectionAuto, 0},
                 {PageIndexService::DoublePage, 100, Qt::LeftToRight, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        open(c.mode);
        for (int p = 0; p < 8; ++p) {
            paragraph(0, p, charactersOf(c.firstPage * 2 + p));
            data->pages[0].emplace_back(0, p, 0);
        }
        show(0, 0);
        paintOnly(c.mode, c.dpi, c.direction);
        // The idle after the frame: the page ahead is laid out.
        QCoreApplication::sendPostedEvents();
        facade->nextPage();
        ASSERT_EQ(facade->getSparePagesShown(), 1);
        const int before = TextShapings::count();
        paintOnly(c.mode, c.dpi, c.direction);
        EXPECT_EQ(TextShapings::count() - before, 0);
    }
}

}  // namespace
