// Arabic and Persian words laid out with the reader's own measuring: each
// letter is measured in the form it takes within its word, so the room the
// word gets on its line is the width it is drawn in, shaped.
#include "reader/engine/local/TextMeasure.h"
#include "tests/reader/engine/layout/LayoutFixture.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// The reading font's widths, as the reader measures them.
class MeasuringReadService : public FixedWidthReadService {
public:
    using FixedWidthReadService::FixedWidthReadService;
    int getCharWidth(int fontSize, QString text) override
    {
        return TextMeasure::width(config->getFontName(), fontSize, text.toStdString());
    }
};

class ShapedWordRoomTest : public ::testing::Test {
protected:
    ShapedWordRoomTest() : settings("shaped-user", "1", nullptr), facade(&settings, &data)
    {
        settings.initRowBothEndsChar();
    }

    ConfigCoreService settings;
    LayoutParseData data;
    MeasuringReadService facade;
    TextPage page;
};

TEST_F(ShapedWordRoomTest, AWordTakesTheRoomOfItsShapedText)
{
    if (QFontDatabase().families(QFontDatabase::Arabic).isEmpty()) {
        GTEST_SKIP() << "no installed font covers Arabic";
    }
    const char* const words[] = {
        "\u0643\u062A\u0627\u0628",                          // kitab: alef breaks the join
        "\u0628\u0650\u0633\u0652\u0645\u0650",              // bismi, with its marks
        "\u0627\u0644\u0633\u0644\u0627\u0645",              // as-salam, with lam-alef
        "\u0644\u0627",                                      // la alone
        "\u0645\u0633\u062A\u0634\u0641\u0649",              // mustashfa, ending in alef maksura
        "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",  // mi-khwaham, with its non-joiner
        "\u06AF\u0641\u062A\u06AF\u0648",                    // goftegu: gaf
        "\u067E\u0698\u0648\u0647\u0634",                    // pazhuhesh: peh, jeh
    };
    int paragraph = 0;
    for (const int size : {18, 31}) {
        ReadAreaConfig area = smallReadArea(600);
        area.fontSize = size;
        TextPageService service(&facade, false);
        service.setReadAreaConfig(area);
        const QFontMetrics& metrics = TextMeasure::metrics(settings.getFontName(), size);
        for (const char* word : words) {
            TextParagraphService* p = facade.add(
                ParagraphMaker::make(0, paragraph++, word,
                                     [size](QTTextStyle* s) { s->fontSize = TextStyle::Unit(size, TextStyle::PIXEL); }),
                &data);
            TextLine* line = service.processTextLineInternal(&page, nullptr, p, nullptr, 0, false, false);
            ASSERT_NE(line, nullptr) << word;
            page.lines.push_back(line);
            int left = INT_MAX;
            int right = INT_MIN;
            for (const ElementArea* a : line->areas) {
                left = std::min(left, a->xStart);
                right = std::max(right, a->xEnd);
            }
            const int letters = static_cast<int>(line->areas.size());
            const int shaped = metrics.horizontalAdvance(QString::fromUtf8(word));
            EXPECT_LE(std::abs((right - left) - shaped), letters) << word << " at " << size << ": room " << right - left
                                                                 << ", shaped " << shaped;
        }
    }
}

}  // namespace
