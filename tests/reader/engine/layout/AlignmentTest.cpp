#include "tests/reader/engine/layout/LayoutFixture.h"

#include <algorithm>

namespace {

class AlignmentTest : public LayoutFixture {
protected:
    // A line of the paragraph's characters laid side by side from x = 0.
    TextLine* line(const std::string& text, int alignment = 0)
    {
        TextParagraphService* p = para(text, [&](QTTextStyle* s) { s->alignment = alignment; });
        auto* L = new TextLine(p);
        L->style = p->getElement(1)->getTextStyle();
        int x = 0;
        for (int i = 2; i < static_cast<int>(p->getParagraphElementCount()); ++i) {
            auto* word = static_cast<TextWordElement*>(p->getElement(i));
            const int w = word->charType == TextWordElement::Wide ? 18 : 9;
            auto* a = new ElementArea();
            a->setElementAreaValue(0, 0, i, word, x, x + w);
            a->wide = word->charType == TextWordElement::Wide;
            L->areas.push_back(a);
            x += w;
        }
        page.lines.push_back(L);
        return L;
    }

    // The characters as they stand from left to right, brackets as drawn.
    static std::string shown(const TextLine* L)
    {
        std::vector<const ElementArea*> byX(L->areas.begin(), L->areas.end());
        std::sort(byX.begin(), byX.end(), [](const ElementArea* a, const ElementArea* b) { return a->xStart < b->xStart; });
        std::string text;
        for (const ElementArea* a : byX) {
            const std::string& c = static_cast<const TextWordElement*>(a->element)->text;
            text += !a->mirrored ? c : c == "(" ? ")" : c == ")" ? "(" : "?";
        }
        return text;
    }

    static std::vector<int> shifts(const TextLine* L, int from)
    {
        std::vector<int> result;
        int x = from;
        for (const ElementArea* a : L->areas) {
            result.push_back(a->xStart - x);
            x += a->xEnd - a->xStart;
        }
        return result;
    }
};

TEST_F(AlignmentTest, ChineseSlackGoesAfterWideCharactersFirstPointsOnePixelMore)
{
    // 45 pixels over the 19 gaps between 20 characters: the last ends at the row's edge.
    service->setReadAreaConfig(areaConfig(20 * 18 + 45));
    TextLine* L = line("一二三四五六七八九十一二三四五六七八九十");
    service->handleWordSpace(L);
    const std::vector<int> moved = shifts(L, 0);
    for (int j = 0; j < 20; ++j) {
        EXPECT_EQ(moved[j], 2 * j + std::min(j, 7)) << j;
    }
    EXPECT_EQ(L->areas.back()->xEnd, 20 * 18 + 45);
}

TEST_F(AlignmentTest, LatinSlackGoesToSpacesEachSpaceMovingWithTheTextAfterIt)
{
    // 20 characters (180 pixels) with 6 spaces on a row of 194: 14 to share.
    service->setReadAreaConfig(areaConfig(194));
    TextLine* L = line("ab cd ef gh ij kl mn");
    service->handleWordSpace(L);
    const std::vector<int> moved = shifts(L, 0);
    const std::vector<int> expected{0, 0, 3, 3, 3, 6, 6, 6, 8, 8, 8, 10, 10, 10, 12, 12, 12, 14, 14, 14};
    EXPECT_EQ(moved, expected);
    EXPECT_EQ(L->areas.back()->xEnd, 194);
}

TEST_F(AlignmentTest, NegativeSlackNeverNarrowsASpaceAndWideGapsByTheWordSpaceAtMost)
{
    // Letters squeezed past the row's edge keep the spaces at the font's own width.
    service->setReadAreaConfig(areaConfig(173));
    TextLine* L = line("ab cd ef gh ij kl mn");
    service->handleWordSpace(L);
    EXPECT_EQ(L->areas.back()->xEnd, 180);
    EXPECT_EQ(shifts(L, 0), std::vector<int>(20, 0));
    // Wide characters give up their word space after them, and no more.
    const int natural = 10 * 18;
    for (const int room : {natural - 200, natural - 9}) {
        ReadAreaConfig config = areaConfig(room);
        config.wordSpace = 3;
        service->setReadAreaConfig(config);
        TextLine* wide = line("一二三四五六七八九十");
        service->handleWordSpace(wide);
        EXPECT_EQ(wide->areas.back()->xEnd, std::max(room, natural - 9 * 3)) << room;
    }
}

TEST_F(AlignmentTest, RightToLeftTextReadsFromTheRight)
{
    // Each character 9 pixels wide, on a row of 180.
    const struct {
        const char* text;
        int alignment;
        const char* shown;
        int right;  // where the line's first character ends
    } cases[] = {
        {"ab cd", 0, "ab cd", 9},
        {"ab \u05D0\u05D1\u05D2 cd", 0, "ab \u05D2\u05D1\u05D0 cd", 9},
        {"abc \u05D0\u05D1 12 \u05D2\u05D3", 0, "abc \u05D3\u05D2 12 \u05D1\u05D0", 9},
        {"ab12 \u05D0\u05D1 cd", 0, "ab12 \u05D1\u05D0 cd", 9},
        {"\u05D0\u05D1\u05D2 \u05D3\u05D4", 0, "\u05D4\u05D3 \u05D2\u05D1\u05D0", 180},
        // Digits after a Latin word read on with it.
        {"\u05D0\u05D1 cd 12", 0, "cd 12 \u05D1\u05D0", 180},
        {"\u05D0\u05D1 123 \u05D2\u05D3", 0, "\u05D3\u05D2 123 \u05D1\u05D0", 180},
        {"\u0628\u064A\u062A (\u0628)", 0, "(\u0628) \u062A\u064A\u0628", 180},
        {"12 \u05D0\u05D1", 0, "\u05D1\u05D0 12", 171},
        // A separator between digits reads with them; one after them does not.
        {"9.3. \u05D0\u05D1", 0, "\u05D1\u05D0 .9.3", 162},
        {"\u05D0 1,500 \u05D1 12:30/4", 0, "12:30/4 \u05D1 1,500 \u05D0", 180},
        {"ab \u05D0 2-3 \u05D1", 0, "ab \u05D1 2-3 \u05D0", 9},
        // Set right or centred, a line keeps its place.
        {"\u05D0\u05D1\u05D2", 2, "\u05D2\u05D1\u05D0", 180},
        {"\u05D0\u05D1", 3, "\u05D1\u05D0", 99},
    };
    service->setReadAreaConfig(areaConfig(180));
    for (const auto& c : cases) {
        TextLine* L = line(c.text, c.alignment);
        service->handleAlignment(L);
        service->handleDirection(L);
        EXPECT_EQ(shown(L), c.shown) << c.text;
        EXPECT_EQ(L->areas.front()->xEnd, c.right) << c.text;
    }
}

// A mark that ends a line reads with the text its paragraph goes on with
// after the line; a space there takes the paragraph's direction.
TEST_F(AlignmentTest, MarksThatEndALineReadWithTheTextAfterIt)
{
    const struct {
        const char* paragraph;
        std::size_t onLine;  // its first characters on the line
        const char* shown;
    } cases[] = {
        {"\u05D0 ab, cd", 5, "ab, \u05D0"},
        {"\u05D0 ab, 12", 5, "ab, \u05D0"},
        {"\u05D0 ab, \u05D1", 5, ",ab \u05D0"},
        {"ab \u05D0, \u05D1 cd", 5, "ab ,\u05D0"},
        {"\u05D0 ab cd", 5, " ab \u05D0"},
    };
    service->setReadAreaConfig(areaConfig(180));
    for (const auto& c : cases) {
        TextLine* L = line(c.paragraph);
        for (std::size_t k = c.onLine; k < L->areas.size(); ++k) {
            delete L->areas[k];
        }
        L->areas.resize(c.onLine);
        service->handleDirection(L);
        EXPECT_EQ(shown(L), c.shown) << c.paragraph;
    }
}

TEST_F(AlignmentTest, CentreAndRightAlignment)
{
    TextLine* centred = line("abcdefghijklmnopqrst", 3);
    centred->areas.back()->xEnd = 179;  // one pixel short: stays
    service->handleAlignment(centred);
    EXPECT_EQ(centred->areas.front()->xStart, 0);

    TextLine* shortCentred = line("abcd", 3);
    service->handleAlignment(shortCentred);
    EXPECT_EQ(shortCentred->areas.front()->xStart, (180 - 36) / 2);

    TextLine* right = line("abcd", 2);
    service->handleAlignment(right);
    EXPECT_EQ(right->areas.back()->xEnd, 180);

    TextLine* overhanging = line("abcdefghijklmnopqrstu", 2);
    service->handleAlignment(overhanging);
    EXPECT_EQ(overhanging->areas.front()->xStart, -9);

    TextLine* justified = line("abcd", 4);
    service->handleAlignment(justified);
    EXPECT_EQ(justified->areas.front()->xStart, 0);
}

TEST_F(AlignmentTest, LinesWithoutStretchPointsStayPut)
{
    TextLine* L = line("abcdef");
    service->handleWordSpace(L);
    EXPECT_EQ(shifts(L, 0), std::vector<int>(6, 0));
}

}  // namespace
