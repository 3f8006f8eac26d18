/*
 * Checks the small records that layout fills in: an area's rectangle and number, a cursor's place
 * in a paragraph, a line's text, and what clearing a page or a line frees. The records are built
 * by hand, without running the layout. Ownership is the main concern of the later tests: a page
 * releases its lines and their areas when it is cleared, while clearing a line only drops its
 * pointers. Stack objects and a destruction counter show which of the two has happened.
 */
#include "reader/engine/api/Stress.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextStyleElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/AbstractTextStressBase.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/ElementPosition.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TableUnit.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paragraph/TextParagraphService.h"

#include <gtest/gtest.h>

namespace {

// A stress of a given type that reports its own destruction.
class ProbeStress : public AbstractTextStressBase {
public:
    ProbeStress(int type, int* destroyed) : destroyed(destroyed) { stress.stressType = type; }
    ~ProbeStress() override { ++*destroyed; }
    Stress* getStress() override { return &stress; }
    bool isEmpty() override { return false; }
    Position* getStartPosition() override { return nullptr; }
    Position* getEndPosition() override { return nullptr; }
    ElementArea* getStartArea(std::vector<TextLine*>*) override { return nullptr; }
    ElementArea* getEndArea(std::vector<TextLine*>*) override { return nullptr; }

private:
    Stress stress;
    // Not owned: the counter belongs to the test and must outlive the probe, whose destructor
    // writes to it.
    int* destroyed;
};

TextParagraphService* paragraph(int block, int index, std::vector<TextElement*> elements)
{
    return new TextParagraphService(block, index, false, false, std::move(elements), {}, {}, nullptr, nullptr);
}

TEST(LayoutRecordsTest, AreasContainTheirEdgesAndNothingBeyond)
{
    ElementArea area;
    area.marked = true;
    // The last four numbers are left, right, top and bottom, so the area covers x 10 to 20 and y
    // 30 to 40, edges included. The call also has to drop the mark set above, or an area filled a
    // second time would keep it.
    area.setElementAreaValue(1, 2, 3, nullptr, 10, 20, 30, 40);
    EXPECT_FALSE(area.marked);
    EXPECT_EQ(area.position.getCurrentNumber(), Position::makeStaticNumber(1, 2, 3));
    EXPECT_EQ(area.getTextStyle(), nullptr);
    for (auto [x, y] : {std::pair{10, 30}, {20, 30}, {10, 40}, {20, 40}, {15, 35}}) {
        EXPECT_TRUE(area.contains(x, y)) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{9, 35}, {21, 35}, {15, 29}, {15, 41}}) {
        EXPECT_FALSE(area.contains(x, y)) << x << "," << y;
    }
    // Without the vertical pair both values go back to 0, so the 30 and 40 from the first call do
    // not linger.
    area.setElementAreaValue(1, 2, 4, nullptr, 5, 6);
    EXPECT_EQ(area.yStart, 0);
    EXPECT_EQ(area.yEnd, 0);
}

TEST(LayoutRecordsTest, EndOfParagraph)
{
    std::unique_ptr<TextParagraphService> empty(paragraph(2, 5, {}));
    std::unique_ptr<TextParagraphService> two(
        paragraph(2, 6, {TextControlElement::createTextControlElement(51), new TextStyleElement()}));
    ElementPosition cursor;
    EXPECT_FALSE(cursor.isEndOfParagraph()) << "no paragraph";
    EXPECT_EQ(cursor.getParagraphIndex(), 0);
    // With no elements, index 0 is already past the last one. A cursor without a paragraph answers
    // false instead, so false alone does not prove that there is an element to read.
    cursor.init(empty.get(), 0);
    EXPECT_TRUE(cursor.isEndOfParagraph());
    cursor.init(two.get(), 1);
    EXPECT_FALSE(cursor.isEndOfParagraph());
    // Block 2 and index 6 come from the paragraph, element 1 from the call to init.
    EXPECT_EQ(cursor.position.getCurrentNumber(), Position::makeStaticNumber(2, 6, 1));
    ElementPosition copy;
    copy.init(&cursor);
    EXPECT_EQ(copy.getParagraphIndex(), 6);
    EXPECT_EQ(copy.getTextParagraphService(), two.get());
    // Two elements have the indices 0 and 1, so 2 is the end, and 3, beyond it, must count as the
    // end too. getElement is stricter and throws at 2, so check for the end before reading.
    for (int element : {2, 3}) {
        cursor.init(two.get(), element);
        EXPECT_TRUE(cursor.isEndOfParagraph()) << element;
    }
    EXPECT_THROW(two->getElement(2), std::out_of_range);
}

TEST(LayoutRecordsTest, ALineReadsItsCharactersUpToAnInsertedHyphen)
{
    TextPage page;
    auto line = new TextLine();
    page.lines.push_back(line);
    EXPECT_EQ(line->getText(), "");
    for (const char* text : {"w", "o", "r"}) {
        auto area = new ElementArea();
        auto word = static_cast<TextWordElement*>(page.adopt(new TextWordElement()));
        const std::string piece = text;
        word->init(&piece, nullptr, nullptr);
        area->element = word;
        line->areas.push_back(area);
    }
    // The control element stands between the letters and the hyphen and adds nothing to the text.
    auto control = new ElementArea();
    control->element = TextControlElement::createTextControlElement(51);
    line->areas.push_back(control);
    auto hyphen = new ElementArea();
    hyphen->element = page.adopt(TextWordElement::makeWordSep(nullptr));
    line->areas.push_back(hyphen);
    EXPECT_EQ(line->getText(), "wor-");
}

TEST(LayoutRecordsTest, ClearingAPageReleasesWhatItOwnsAndOnlySearchHits)
{
    int destroyed = 0;
    // Declared before the page so that it is destroyed after it. It lives on the stack, so a page
    // that deleted it would free memory it does not own. Its type, 3, spares it, while the two
    // stresses of type 12 are deleted.
    ProbeStress highlight(3, &destroyed);
    Page page;
    TextPage& left = *page.leftPage;
    left.stresses = {new ProbeStress(12, &destroyed), &highlight, new ProbeStress(12, &destroyed)};
    auto line = new TextLine();
    auto area = new ElementArea();
    line->areas.push_back(area);
    line->blockRect = std::make_unique<std::array<int, 4>>(std::array<int, 4>{1, 2, 3, 4});
    // The page holds the row through adopt and the line merely points at it, so releasing the line
    // must not release the row as well.
    auto row = left.adopt(new TableRow(0));
    auto unit = new TableUnit();
    unit->cellLines.push_back({new ElementArea(), new ElementArea()});
    row->units.emplace_back(unit);
    line->tableRow = row;
    left.lines.push_back(line);
    left.tableRowCount = 1;
    left.height = 300;
    page.areaMap[area->position.getCurrentNumber()] = area;
    // Kept to compare addresses after the clear: getStartPosition returns a pointer into this
    // cursor, which would dangle if the cursor were replaced.
    ElementPosition* start = left.start.get();

    page.clear();
    EXPECT_EQ(destroyed, 2) << "the two search hits, not the highlight";
    EXPECT_TRUE(left.stresses.empty());
    EXPECT_TRUE(left.lines.empty());
    EXPECT_TRUE(page.areaMap.empty());
    EXPECT_EQ(left.tableRowCount, 0);
    EXPECT_EQ(left.height, 0);
    EXPECT_EQ(left.start.get(), start) << "the cursors stay";
    EXPECT_EQ(page.getStartPosition(), &start->position);

    // The destructor releases lines and areas but leaves the stresses alone.
    auto later = new TextLine();
    later->areas.push_back(new ElementArea());
    left.lines.push_back(later);
    left.stresses.push_back(&highlight);
}

TEST(LayoutRecordsTest, ClearingALineForgetsItsAreasWithoutDeletingThem)
{
    ElementArea area;
    TextLine line;
    line.areas.push_back(&area);
    // These differ from the cleared values, so the checks prove a reset. For nextElement that is
    // -1, since 0 is a real element index.
    line.nextElement = 4;
    line.listStyleType = 3;
    line.clear();
    EXPECT_TRUE(line.areas.empty());
    EXPECT_EQ(line.nextElement, -1);
    EXPECT_EQ(line.listStyleType, 0);
    EXPECT_EQ(line.paragraph, nullptr);
}

}  // namespace
