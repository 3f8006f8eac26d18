#include "reader/engine/layout/TableUnit.h"
#include "tests/reader/engine/layout/LayoutFixture.h"

namespace {

struct Cell {
    std::string text;
    std::function<void(QTTextStyle*)> style;
};

class TableLayoutTest : public LayoutFixture {
protected:
    TableLayoutTest() { service->setReadAreaConfig(areaConfig(600)); }

    // A row paragraph: its control and style, then per cell the cell control,
    // the cell's style and its characters.
    void row(int index, const std::vector<Cell>& cells)
    {
        std::vector<TextElement*> elements{TextControlElement::createTextControlElement(82), new TextStyleElement()};
        std::vector<std::unique_ptr<TextWordElement[]>> arrays;
        for (const Cell& cell : cells) {
            elements.push_back(TextControlElement::createTextControlElement(83));
            auto* style = new TextStyleElement();
            if (cell.style) {
                cell.style(style->getTextStyle());
            }
            elements.push_back(style);
            std::unique_ptr<TextWordElement[]> words(new TextWordElement[cell.text.size() + 1]);
            for (std::size_t k = 0; k < cell.text.size(); ++k) {
                const std::string c = cell.text.substr(k, 1);
                words[k].init(&c, nullptr, style->getTextStyle());
                words[k].charType = TextWordElement::Narrow;
                elements.push_back(&words[k]);
            }
            arrays.push_back(std::move(words));
        }
        facade.add(new TextParagraphService(0, index, true, false, std::move(elements), std::move(arrays), {}, nullptr,
                                            nullptr),
                   &data);
    }

    void table() { para("", {}, 0, 80); }

    const std::vector<TextLine*>& build()
    {
        data.pageStarts[{0, 0}] = Position(0, 0, 0);
        const PageIndexHandle left(0, 0), none;
        facade.pageIndex.setPageIndexLeft(&left);
        facade.pageIndex.setPageIndexRight(&none);
        EXPECT_TRUE(service->prepareSinglePage(&facade.page));
        return facade.page.leftPage->lines;
    }

    static std::vector<int> widths(const TextLine* line)
    {
        std::vector<int> result;
        for (const auto& unit : line->tableRow->units) {
            result.push_back(unit->width);
        }
        return result;
    }
};

auto width(double value, TextStyle::SizeUnit unit)
{
    return [=](QTTextStyle* s) { s->width = TextStyle::Unit(value, unit); };
}

TEST_F(TableLayoutTest, ColumnsShareTheRowAndCellTextWrapsInsideTheCell)
{
    table();
    row(1, {{std::string(30, 'a'), {}}, {"b", {}}, {"c", {}}});
    const std::vector<TextLine*>& lines = build();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(widths(lines[0]), (std::vector<int>{200, 200, 200}));
    const TableUnit& first = *lines[0]->tableRow->units[0];
    ASSERT_EQ(first.cellLines.size(), 2u);
    // 5 pixels inside; 21 letters of 9 fit before 195.
    EXPECT_EQ(first.cellLines[0].size(), 21u);
    EXPECT_EQ(first.cellLines[0].front()->xStart, 30 + 5);
    EXPECT_LE(first.cellLines[0].back()->xEnd, 30 + 195);
    EXPECT_EQ(lines[0]->tableRow->units[1]->x, 30 + 200);
}

TEST_F(TableLayoutTest, GivenWidthsPercentAndPixels)
{
    struct Case {
        std::function<void(QTTextStyle*)> first;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{width(50, TextStyle::PERCENT), {300, 300}},
                          Case{width(100, TextStyle::PIXEL), {300, 300}},  // px counts as no width
                          Case{width(10, TextStyle::EM_100), {180, 420}}}) {
        facade.page.clear();
        page.clear();
        table();
        row(1, {{"a", c.first}, {"b", {}}});
        const std::vector<TextLine*>& lines = build();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(widths(lines[0]), c.expected);
    }
}

TEST_F(TableLayoutTest, ColspanRowspanAndAnEmptyFirstRow)
{
    table();
    facade.add(ParagraphMaker::make(0, 1, "", {}, 82), &data);  // an empty row
    row(2, {{"a", {}}, {"b", {}}, {"c", {}}});
    row(3, {{"wide", [](QTTextStyle* s) { s->colspan = 2; }}, {"tall", [](QTTextStyle* s) { s->rowspan = 2; }}});
    row(4, {{"x", {}}, {"y", {}}});
    const std::vector<TextLine*>& lines = build();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]->bottom - lines[0]->top, 0);
    EXPECT_EQ(widths(lines[1]), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(widths(lines[2]), (std::vector<int>{400, 200}));
    EXPECT_EQ(lines[2]->tableRow->units[1]->x, 30 + 400);
    // The next row has a placeholder in the third column.
    const TableRow& last = *lines[3]->tableRow;
    ASSERT_EQ(last.units.size(), 3u);
    TableUnit* tall = lines[2]->tableRow->units[1].get();
    EXPECT_EQ(last.units[2]->master, tall);
    EXPECT_EQ(tall->height, lines[2]->tableRow->height + last.height);
    // Rows touch.
    EXPECT_EQ(lines[2]->top, lines[1]->bottom);
    EXPECT_EQ(lines[3]->top, lines[2]->bottom);
}

TEST_F(TableLayoutTest, CellLinesAlignByTheCellStyle)
{
    const std::string twoLines(30, 'a');
    struct Case {
        const char* text;
        int alignment;
        int firstX;  // of the first cell line, from the cell's left
    };
    for (const Case& c : {Case{"ab", 1, 5 + (195 - 5 - 18) / 2},  // one line: centred whatever the alignment
                          Case{twoLines.c_str(), 1, 5}, Case{twoLines.c_str(), 2, 5 + 195 - 5 - 189},
                          Case{twoLines.c_str(), 0, 5 + (195 - 5 - 189) / 2}}) {
        facade.page.clear();
        table();
        row(1, {{c.text, [&](QTTextStyle* s) { s->alignment = c.alignment; }}, {"b", {}}, {"c", {}}});
        const std::vector<TextLine*>& lines = build();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->tableRow->units[0]->cellLines[0].front()->xStart, 30 + c.firstX)
            << c.text << " " << c.alignment;
    }
}

}  // namespace

namespace {

TEST_F(TableLayoutTest, PageBeginningInsideATableFindsItsColumns)
{
    table();
    row(1, {{"a", width(50, TextStyle::PERCENT)}, {"b", {}}});
    row(2, {{"c", {}}, {"d", {}}});
    data.pageStarts[{0, 0}] = Position(0, 2, 0);
    const PageIndexHandle left(0, 0), none;
    facade.pageIndex.setPageIndexLeft(&left);
    facade.pageIndex.setPageIndexRight(&none);
    ASSERT_TRUE(service->prepareSinglePage(&facade.page));
    const std::vector<TextLine*>& lines = facade.page.leftPage->lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(widths(lines[0]), (std::vector<int>{300, 300}));
    EXPECT_EQ(lines[0]->tableRow->rowIndex, 0);
}

}  // namespace
