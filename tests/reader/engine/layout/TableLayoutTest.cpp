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
    // the cell's style and its content: a character per UTF-8 character (three
    // bytes are wide), "\x02" the row's next image (ids from 0), "\x03" a
    // cell paragraph's control and "\x04" a line break's.
    void row(int index, const std::vector<Cell>& cells)
    {
        std::vector<TextElement*> elements{TextControlElement::createTextControlElement(82), new TextStyleElement()};
        std::vector<std::unique_ptr<TextWordElement[]>> arrays;
        int images = 0;
        for (const Cell& cell : cells) {
            elements.push_back(TextControlElement::createTextControlElement(83));
            auto* style = new TextStyleElement();
            if (cell.style) {
                cell.style(style->getTextStyle());
            }
            elements.push_back(style);
            std::unique_ptr<TextWordElement[]> words(new TextWordElement[cell.text.size() + 1]);
            for (std::size_t k = 0, at = 0; at < cell.text.size(); ++k) {
                const unsigned char lead = static_cast<unsigned char>(cell.text[at]);
                const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                const std::string c = cell.text.substr(at, length);
                at += length;
                if (c == "\x02") {
                    auto* image = new TextImageElement("", "i" + std::to_string(images), false, nullptr, style);
                    image->blockIndex = 0;
                    image->imageId = images++;
                    elements.push_back(image);
                } else if (c == "\x03") {
                    elements.push_back(TextControlElement::createTextControlElement(51));
                } else if (c == "\x04") {
                    elements.push_back(TextControlElement::createTextControlElement(8));
                } else {
                    words[k].init(&c, nullptr, style->getTextStyle());
                    words[k].charType = length == 3 ? TextWordElement::Wide : TextWordElement::Narrow;
                    elements.push_back(&words[k]);
                }
            }
            arrays.push_back(std::move(words));
        }
        facade.add(new TextParagraphService(0, index, true, images > 0, std::move(elements), std::move(arrays), {},
                                            nullptr, nullptr),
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

TEST_F(TableLayoutTest, CellLinesBreakBetweenWordsAndKeepMarksOnTheirLine)
{
    table();
    // Columns of 200: 190 pixels of text, 21 letters or 10 wide characters.
    row(1, {{"aaaaaaaaaa bbbbbbbbbbbbbbb", {}},
            {std::string(30, 'c'), {}},
            {"中中中中中中中中中中，中", {}}});
    const std::vector<TextLine*>& lines = build();
    ASSERT_EQ(lines.size(), 1u);
    auto text = [&](int unit) {
        std::vector<std::string> result;
        for (const auto& cellLine : lines[0]->tableRow->units[unit]->cellLines) {
            std::string line;
            for (const ElementArea* a : cellLine) line += static_cast<const TextWordElement*>(a->element)->text;
            result.push_back(line);
        }
        return result;
    };
    EXPECT_EQ(text(0), (std::vector<std::string>{"aaaaaaaaaa", "bbbbbbbbbbbbbbb"}));
    EXPECT_EQ(text(1), (std::vector<std::string>{std::string(20, 'c') + "-", std::string(10, 'c')}));
    EXPECT_EQ(text(2), (std::vector<std::string>{"中中中中中中中中中", "中，中"}));
    for (const auto& unit : lines[0]->tableRow->units) {
        for (const auto& cellLine : unit->cellLines) {
            EXPECT_LE(cellLine.back()->xEnd, unit->x + unit->width - 5) << "a line overhangs its cell";
        }
    }
}

TEST_F(TableLayoutTest, GivenWidthsPercentAndPixels)
{
    struct Case {
        std::function<void(QTTextStyle*)> first;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{width(50, TextStyle::PERCENT), {300, 300}},
                          Case{width(100, TextStyle::PIXEL), {300, 300}},  // px counts as no width
                          Case{width(10, TextStyle::EM_100), {180, 420}},
                          // Wider than the row: narrowed to leave the other
                          // column one character, as the paginator does.
                          Case{width(50, TextStyle::EM_100), {572, 28}}}) {
        facade.page.clear();
        page.clear();
        table();
        row(1, {{"a", c.first}, {"b", {}}});
        const std::vector<TextLine*>& lines = build();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(widths(lines[0]), c.expected);
    }
}

// Widths as the paginator gives them: the defining row fixes its columns for
// the whole table, a later row's extra cells share what that row leaves, and
// no column is narrower than one character with the cell's spacing.
TEST_F(TableLayoutTest, LaterRowsKeepTheColumnsAndShareWhatTheyAdd)
{
    table();
    row(1, {{"a", {}}, {"b", {}}});
    row(2, {{"a", width(10, TextStyle::PERCENT)}, {"b", {}}, {"c", {}}});
    row(3, {{"a", {}}, {"b", {}}, {"c", width(25, TextStyle::PERCENT)}});
    const std::vector<TextLine*>& lines = build();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(widths(lines[0]), (std::vector<int>{300, 300}));
    EXPECT_EQ(widths(lines[1]), (std::vector<int>{300, 300, (600 - 60) / 2}));
    EXPECT_EQ(widths(lines[2]), (std::vector<int>{300, 300, 150}));

    facade.page.clear();
    table();
    row(1, {{"a", width(150, TextStyle::PERCENT)}, {"b", width(1, TextStyle::PERCENT)}, {"c", {}}});
    // 150% and 1% are narrowed alike into the row less one character for the
    // third column: 568 and 3, which keeps one character.
    EXPECT_EQ(widths(build()[0]), (std::vector<int>{568, 18 + 10, 600 - 568 - 3}));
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

// Row heights as the paginator measures them: every line of every cell once,
// lines 5 apart, each cell with its own padding, 10 for the row.
TEST_F(TableLayoutTest, RowHeightsCountEachCellLineOnceWithItsCellsPadding)
{
    data.imageSizes[{0, 0}] = {40, 30};
    table();
    // Text, then an image ending the text's line, then text on the next line.
    row(1, {{"ab\x02" "cd", {}}, {"x", {}}});
    // Two cell paragraphs beside a single line with a large top padding.
    row(2, {{"a", [](QTTextStyle* s) { s->paddingTop = TextStyle::Unit(2, TextStyle::EM_100); }},
            {"\x03" "b\x03" "c", {}}});
    row(3, {{"\x03" "b\x03" "c", {}}, {"a", [](QTTextStyle* s) { s->paddingTop = TextStyle::Unit(1, TextStyle::PIXEL); }}});
    const std::vector<TextLine*>& lines = build();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->tableRow->height, 30 + 5 + 18 + 10);
    EXPECT_EQ(lines[1]->tableRow->height, 36 + 18 + 10);
    EXPECT_EQ(lines[2]->tableRow->height, 18 + 5 + 18 + 10);
    EXPECT_EQ(lines[0]->bottom - lines[0]->top, lines[0]->tableRow->height);
}

// A line break ends its cell's line as the paginator ends it; an empty line
// keeps a line of the reading font.
TEST_F(TableLayoutTest, ALineBreakEndsItsCellsLine)
{
    table();
    row(1, {{"ab\x04" "cd", {}}, {"x", {}}});
    row(2, {{"a\x04\x04" "b", {}}});
    const std::vector<TextLine*>& lines = build();
    ASSERT_EQ(lines.size(), 2u);
    const TableUnit& first = *lines[0]->tableRow->units[0];
    ASSERT_EQ(first.cellLines.size(), 2u);
    EXPECT_EQ(first.cellLines[0].size(), 2u);
    EXPECT_EQ(first.cellLines[1].size(), 2u);
    EXPECT_EQ(first.cellLines[1].front()->xStart, first.cellLines[0].front()->xStart);
    EXPECT_EQ(lines[0]->tableRow->height, 18 + 5 + 18 + 10);
    EXPECT_EQ(lines[1]->tableRow->height, 18 + 5 + 18 + 5 + 18 + 10);
}

TEST_F(TableLayoutTest, WideCharactersInACellNeedTheirWordSpace)
{
    // One column of 88: 78 for text. With a word space of 2 a wide character
    // takes 20: three fit, a fourth (60 + 18 + 2) does not.
    ReadAreaConfig narrow = areaConfig(88);
    narrow.wordSpace = 2;
    service->setReadAreaConfig(narrow);
    table();
    row(1, {{"\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\xe5\x9b\x9b", {}}});
    const std::vector<TextLine*>& lines = build();
    ASSERT_EQ(lines.size(), 1u);
    const TableUnit& cell = *lines[0]->tableRow->units[0];
    ASSERT_EQ(cell.cellLines.size(), 2u);
    EXPECT_EQ(cell.cellLines[0].size(), 3u);
    EXPECT_EQ(lines[0]->tableRow->height, 18 + 5 + 18 + 10);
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

// A subscript in a cell sits below the cell line's baseline, a superscript
// keeps to the line's top, inside the cell.
TEST_F(TableLayoutTest, CellScriptsAgainstTheBaseline)
{
    const auto align = [](int verticalAlign) {
        return [verticalAlign](QTTextStyle* s) { s->verticalAlign = verticalAlign; };
    };
    table();
    row(1, {{"x", {}}, {"x", align(2)}, {"x", align(3)}});
    const std::vector<TextLine*>& lines = build();
    ASSERT_EQ(lines.size(), 1u);
    std::vector<int> baselines;
    for (const auto& unit : lines[0]->tableRow->units) {
        const ElementArea* a = unit->cellLines.at(0).at(0);
        baselines.push_back(a->baseline - a->yStart);
    }
    EXPECT_GT(baselines[1], baselines[0]);
    EXPECT_EQ(baselines[2], baselines[0]);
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
