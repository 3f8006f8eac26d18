#include "tests/core/parse/xhtml/XHTMLChapterFixture.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Tables over a reading width of 600 and a font of 18 (ASCII 9 px wide with the
// fake host, Chinese 18), page height 800 and line space 10.
class TableActionTest : public XHTMLChapterFixture {
protected:
    TableActionTest()
    {
        config.readWidth = 600;
        config.fontSize = 18;
        config.lineSpace = 10;
        startPass();
    }

    ~TableActionTest() override
    {
        PageService::debugBlockIndex = -1;
        PageService::startParagraphIndex = -1;
        PageService::endParagraphIndex = -1;
    }

    // Height the chapter took from its first page (tables reserve rows and the
    // closing gap only, their paragraphs take nothing).
    int usedHeight() const { return config.readHeight - pages->getCurrentOverplusHeight(); }

    // Parses a chapter whose body is a table with these rows and answers the
    // height taken (the line space after the table included).
    int tableHeight(const std::string& rows)
    {
        EXPECT_TRUE(parsePlain(chapter("<table>" + rows + "</table>"), ++block));
        return usedHeight();
    }

    // Turns the table trace on and answers the cell widths the rows logged.
    Texts loggedWidths(const std::string& body)
    {
        PageService::debugBlockIndex = 0;
        PageService::startParagraphIndex = 0;
        PageService::endParagraphIndex = 1000;
        log.log().clear();
        EXPECT_TRUE(parsePlain(chapter(body)));
        Texts widths;
        for (const std::string& line : log.log().lines()) {
            if (line.rfind("XHTMLTagTRAction unitWidth: ", 0) == 0) {
                widths.push_back(line.substr(line.rfind(' ') + 1));
            }
        }
        return widths;
    }

    // The kind-begin of each paragraph of the block.
    Texts paragraphKinds(int n = 0) const
    {
        Texts kinds;
        for (int p = 0; p < static_cast<int>(paragraphTexts(n).size()); ++p) {
            kinds.push_back(paragraph(p, n).at(0));
        }
        return kinds;
    }

    int block = -1;
};

std::string png(unsigned int width, unsigned int height)
{
    std::string data("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (unsigned int value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            data += static_cast<char>(value >> shift);
        }
    }
    data.resize(64, '\0');
    return data;
}

TEST_F(TableActionTest, TableRowsAndCellsInTheBlockData)
{
    ASSERT_TRUE(parsePlain(chapter("<table><tr><td>one</td><td><p>two</p><p>three</p></td></tr></table>")));
    EXPECT_EQ((Texts{"begin 80", "style {110=1.0em}"}), paragraph(0));
    EXPECT_EQ((Texts{"begin 82", "style {110=1.0em}",
                     "begin 83", "style {110=1.0em}",
                     "begin 51", "style {110=1.0em}",
                     "begin 25", "attrs {}", "style {110=1.0em}", "text \"one\"", "end 25",
                     "end 51", "end 83",
                     "begin 83", "style {110=1.0em}",
                     "begin 51", "style {110=1.0em}", "text \"two\"", "end 51",
                     "begin 51", "style {110=1.0em}", "text \"three\"", "end 51",
                     "end 83"}),
              paragraph(1));
    EXPECT_EQ(2u, paragraphTexts().size());
}

TEST_F(TableActionTest, ColumnWidthsShareTheReadingWidth)
{
    EXPECT_EQ((Texts{"300", "300"}), loggedWidths("<table><tr><td>a</td><td>b</td></tr></table>"));
    EXPECT_EQ((Texts{"300", "150", "150"}),
              loggedWidths("<table><tr><td width=\"50%\">a</td><td>b</td><td>c</td></tr></table>"));
    // A pixel width counts as none; a width from the style sheets beats the attribute.
    EXPECT_EQ((Texts{"200", "200", "200"}),
              loggedWidths("<table><tr><td width=\"120\">a</td><td>b</td><td>c</td></tr></table>"));
    EXPECT_EQ((Texts{"150", "450"}),
              loggedWidths("<table><tr><td width=\"50%\" style=\"width:25%\">a</td><td>b</td></tr></table>"));
    // The first row fixes the widths for the rest of the table, not the next one.
    EXPECT_EQ((Texts{"300", "300", "300", "300", "450", "150"}),
              loggedWidths("<table><tr><td>a</td><td>b</td></tr><tr><td width=\"75%\">c</td><td>d</td></tr></table>"
                           "<table><tr><td width=\"75%\">c</td><td>d</td></tr></table>"));
}

TEST_F(TableActionTest, TextFillsLinesOfTheCellWidthLessTen)
{
    // 32 ASCII characters take 288 of the 290 px of a half-width cell; 33 need
    // a second line, 5 px below the first.
    EXPECT_EQ(28 + 10, tableHeight("<tr><td>" + std::string(32, 'x') + "</td><td>b</td></tr>"));
    EXPECT_EQ(18 + 5 + 18 + 10 + 10, tableHeight("<tr><td>" + std::string(33, 'x') + "</td><td>b</td></tr>"));
}

TEST_F(TableActionTest, RowHeights)
{
    const struct {
        std::string rows;
        int height;
    } cases[] = {
        {"<tr><td>short</td></tr>", 18 + 10},
        {"<tr><td>" + std::string(140, 'x') + "</td></tr>", 3 * 18 + 2 * 5 + 10},
        {"<tr><td><p>a</p><p>b</p></td></tr>", 18 + 5 + 18 + 10},
        {"<tr><td>a</td><td>" + std::string(140, 'x') + "</td></tr>", 5 * 18 + 4 * 5 + 10},
        // Text in a larger size makes its whole line taller, and the lines after it.
        {"<tr><td>" + std::string(60, 'x') + "<span style=\"font-size:2em\">y</span>" + std::string(60, 'x') +
             "</td></tr>",
         36 + 5 + 36 + 10},
        {"<tr><td style=\"padding-top:1em\">b</td><td>a</td></tr>", 18 + 18 + 10},
        {"<tr><td style=\"padding-top:5px;padding-bottom:1em\">a</td></tr>", 5 + 18 + 18 + 10},
        {"<tr><td style=\"font-size:2em\">a</td></tr>", 36 + 10},
        {"<tr></tr>", 10},
        {"<tr><td>a</td></tr><tr><td>b</td></tr>", 2 * 28},
        {"", 0},
    };
    for (const auto& test : cases) {
        // The table's end adds one line space.
        EXPECT_EQ(test.height + 10, tableHeight(test.rows)) << test.rows;
    }
}

// A line break ends its cell's line, and an empty line keeps a line of the
// reading font; preformatted lines break alike (the newline before </pre>
// adds none).
TEST_F(TableActionTest, LineBreaksInACellEndItsLines)
{
    const struct {
        std::string rows;
        int height;
    } cases[] = {
        {"<tr><td>a<br/>b</td><td>c</td></tr>", 18 + 5 + 18 + 10},
        {"<tr><td>a<br/><br/>b<br/></td></tr>", 18 + 5 + 18 + 5 + 18 + 10},
        {"<tr><td><pre>a\nb\n</pre></td></tr>", 18 + 5 + 18 + 10},
        {"<tr><td><pre>\na\n\nb</pre></td></tr>", 18 + 5 + 18 + 5 + 18 + 10},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.height + 10, tableHeight(test.rows)) << test.rows;
    }
}

TEST_F(TableActionTest, AnImageEndsItsLineAndTheTextAroundItTakesLinesOfItsOwn)
{
    writeBook({{"OEBPS/a.png", png(100, 200)},
               {"OEBPS/c1.xhtml", chapter("<table><tr><td><img src=\"a.png\"/>text</td></tr></table>")},
               {"OEBPS/c2.xhtml", chapter("<table><tr><td>before<img src=\"a.png\"/></td></tr></table>")}});
    ASSERT_TRUE(parseEntry("c1.xhtml"));
    // The image's line, then the text's line.
    EXPECT_EQ(200 + 5 + 18 + 10 + 10, usedHeight());
    EXPECT_EQ((Texts{"begin 82", "style {110=1.0em}", "begin 83", "style {110=1.0em}", "begin 10",
                     "image 0 \"" + entryPath("OEBPS/a.png") + "\"", "begin 25", "attrs {}", "style {110=1.0em}",
                     "text \"text\"", "end 25", "end 83"}),
              paragraph(1));
    // Text before the image shares its line; the spacing after the image stays.
    startPass();
    ASSERT_TRUE(parseEntry("c2.xhtml"));
    EXPECT_EQ(200 + 5 + 10 + 10, usedHeight());
}

// Sized by its style or not, an image is no wider than its cell's text: the
// page-wide picture of a table of pictures does not spill over the cells.
TEST_F(TableActionTest, AnImageIsHeldWithinItsCell)
{
    for (const char* attribute : {" width=\"50%\"", ""}) {
        SCOPED_TRACE(attribute);
        startPass();
        writeBook({{"OEBPS/a.png", png(1000, 400)},
                   {"OEBPS/c1.xhtml", chapter(std::string("<table><tr><td><img src=\"a.png\"") + attribute +
                                              "/></td><td>b</td></tr></table>")}});
        ASSERT_TRUE(parseEntry("c1.xhtml"));
        // 300 x 120 from the width or the page, then 290 px wide at most: 290 x 116.
        EXPECT_EQ(116 + 5 + 10 + 10, usedHeight());
    }
}

TEST_F(TableActionTest, BorderAttributeFillsOnlyWhatTheStyleSheetsLeft)
{
    ASSERT_TRUE(parsePlain(chapter("<table border=\"0\"></table>"
                                   "<table border=\"2\" style=\"border-left-color:#ff0000;border-top-width:3px\">"
                                   "</table>"
                                   "<table border=\"x\"></table><table style=\"width:50%\"></table>")));
    EXPECT_EQ("style {54=#000000 55=#000000 56=#000000 57=#000000 7=4 8=4 9=4 10=4 "
              "110=1.0em 115=0.0px 116=0.0px 117=0.0px 118=0.0px}",
              paragraphStyle(0));
    EXPECT_EQ("style {54=#ff0000 55=#000000 56=#000000 57=#000000 7=4 8=4 9=4 10=4 "
              "110=1.0em 115=2.0px 116=3.0px 117=2.0px 118=2.0px}",
              paragraphStyle(1));
    EXPECT_EQ("style {54=#000000 55=#000000 56=#000000 57=#000000 7=4 8=4 9=4 10=4 "
              "110=1.0em 115=0.0px 116=0.0px 117=0.0px 118=0.0px}",
              paragraphStyle(2));
    // The table's own width is dropped.
    EXPECT_EQ("style {110=1.0em}", paragraphStyle(3));
}

TEST_F(TableActionTest, CellAttributesAndHeaderCells)
{
    ASSERT_TRUE(parsePlain(chapter("<table><tr><th>h</th><td align=\"center\" colspan=\"2\" rowspan=\"3x\">d</td>"
                                   "<td colspan=\"\" rowspan=\"y\">e</td></tr></table>")));
    const Texts row = paragraph(1);
    Texts cells;
    for (std::size_t i = 0; i + 1 < row.size(); ++i) {
        if (row[i] == "begin 83") {
            cells.push_back(row[i + 1]);
        }
    }
    EXPECT_EQ((Texts{"style {1=1 110=1.0em}", "style {0=3 12=2 11=3 110=1.0em}", "style {110=1.0em}"}), cells);
}

TEST_F(TableActionTest, CaptionIsACentredParagraph)
{
    ASSERT_TRUE(parsePlain(chapter("<table><caption>Cap</caption><tr><td>a</td></tr></table>"
                                   "<table><caption style=\"text-align:right\">R</caption></table>")));
    EXPECT_EQ((Texts{"begin 80", "begin 84", "begin 82", "begin 80", "begin 84"}), paragraphKinds());
    EXPECT_EQ((Texts{"begin 84", "style {0=3 110=1.0em}", "text \"Cap\""}), paragraph(1));
    EXPECT_NE("style {0=3 110=1.0em}", paragraphStyle(4));
}

TEST_F(TableActionTest, CellsOutsideARowFlowAsText)
{
    ASSERT_TRUE(parsePlain(chapter("<table><td>x</td></table><table><tr><td>a</td></tr><td>y</td></table>")));
    EXPECT_EQ((Texts{"", "x", "", "a", "y"}), paragraphTexts());
    EXPECT_EQ((Texts{"begin 80", "begin 51", "begin 80", "begin 82", "begin 51"}), paragraphKinds());
}

TEST_F(TableActionTest, ARowOutsideATableIsLaidOutOnItsOwn)
{
    ASSERT_TRUE(parsePlain(chapter("<tr><td>a</td><td>b</td></tr><p>after</p>")));
    EXPECT_EQ((Texts{"begin 82", "begin 51"}), paragraphKinds());
    EXPECT_EQ((Texts{"ab", "after"}), paragraphTexts());
}

TEST_F(TableActionTest, AParagraphInARowOutsideItsCellsLeavesTheCellsInARow)
{
    ASSERT_TRUE(parsePlain(chapter("<table><tr><p>stray</p><td>a</td></tr></table>")));
    EXPECT_EQ((Texts{"begin 80", "begin 82", "begin 51", "begin 82"}), paragraphKinds());
    EXPECT_EQ((Texts{"", "", "stray", "a"}), paragraphTexts());
}

TEST_F(TableActionTest, TextAfterATableStartsItsOwnParagraph)
{
    ASSERT_TRUE(parsePlain(chapter("<table><tr><td>a</td></tr></table>after")));
    EXPECT_EQ((Texts{"begin 80", "begin 82", "begin 51"}), paragraphKinds());
    EXPECT_EQ((Texts{"", "a", "after"}), paragraphTexts());
}

TEST_F(TableActionTest, WidthsBeyondTheRowStillFinish)
{
    const std::string chinese = [] {
        std::string text;
        for (int i = 0; i < 10; ++i) {
            text += "\xe4\xb8\xad";
        }
        return text;
    }();
    // 150 % + 1 %: the shared column would be negative; each column keeps one
    // 18 px character per line.
    EXPECT_EQ(10 * 18 + 9 * 5 + 10 + 10,
              tableHeight("<tr><td style=\"width:150%\">a</td><td style=\"width:1%\">" + chinese +
                          "</td><td>" + chinese + "</td></tr>"));
    EXPECT_EQ((Texts{"", "a" + chinese + chinese}), paragraphTexts(block));
}

TEST_F(TableActionTest, ANestedTableKeepsTheOuterRow)
{
    ASSERT_TRUE(parsePlain(chapter("<table><tr><td>a<table><caption>c</caption><tr><td>b</td><th>t</th></tr>"
                                   "</table>d</td><td>e</td></tr></table><p>after</p>")));
    EXPECT_EQ((Texts{"begin 80", "begin 82", "begin 51"}), paragraphKinds());
    EXPECT_EQ((Texts{"", "acbtde", "after"}), paragraphTexts());
    Texts cellTexts;
    int cells = 0;
    for (const std::string& event : paragraph(1)) {
        if (event == "begin 83") {
            ++cells;
        } else if (event.rfind("text ", 0) == 0) {
            cellTexts.push_back(std::to_string(cells) + event.substr(4));
        }
    }
    EXPECT_EQ((Texts{"1 \"a\"", "1 \"c\"", "1 \"b\"", "1 \"t\"", "1 \"d\"", "2 \"e\""}), cellTexts);
    // The inner parts are paragraphs of the outer cell: a, c, b, t, d.
    int cellParagraphs = 0;
    for (const std::string& event : paragraph(1)) {
        cellParagraphs += event == "begin 51" ? 1 : 0;
    }
    EXPECT_EQ(6, cellParagraphs);
    // Five lines in the first cell, one per paragraph: a, c, b, t, d.
    EXPECT_EQ(5 * 18 + 4 * 5 + 10 + 10, tableHeight("<tr><td>a<table><caption>c</caption><tr><td>b</td><th>t</th></tr>"
                                            "</table>d</td><td>e</td></tr>"));
}

TEST_F(TableActionTest, AListInACellStaysInTheCell)
{
    ASSERT_TRUE(parsePlain(chapter("<table><tr><td>x<ul><li>a</li><li>b</li></ul>y</td><td>z</td></tr></table>")));
    EXPECT_EQ((Texts{"begin 80", "begin 82"}), paragraphKinds());
    const Texts row = paragraph(1);
    Texts styles;
    for (std::size_t i = 0; i + 1 < row.size(); ++i) {
        if (row[i] == "begin 51") {
            styles.push_back(row[i + 1]);
        }
    }
    EXPECT_EQ((Texts{"style {110=1.0em}", "style {5=2 6=1 106=2.0em 110=1.0em}", "style {5=2 6=2 106=2.0em 110=1.0em}",
                     "style {110=1.0em}", "style {110=1.0em}"}),
              styles);
    EXPECT_EQ((Texts{"", "xabyz"}), paragraphTexts());
}

TEST_F(TableActionTest, ATableInAListItemComesBetweenItsParts)
{
    ASSERT_TRUE(parsePlain(chapter("<ol><li>a<table><tr><td>t</td></tr></table>b</li><li>c</li></ol>")));
    EXPECT_EQ((Texts{"a", "", "t", "b", "c"}), paragraphTexts());
    EXPECT_EQ((Texts{"begin -1", "begin 80", "begin 82", "begin -1", "begin -1"}), paragraphKinds());
    EXPECT_EQ("style {5=5 6=1 106=2.0em 110=1.0em}", paragraphStyle(0));
    // The rest of the item goes on without a number of its own.
    EXPECT_EQ("style {106=2.0em 110=1.0em}", paragraphStyle(3));
    EXPECT_EQ("style {5=5 6=2 106=2.0em 110=1.0em}", paragraphStyle(4));
}

TEST_F(TableActionTest, AListItemInsideAListInsideACellNestsItsNumbers)
{
    ASSERT_TRUE(parsePlain(chapter("<ul><li>o<table><tr><td><ol><li>a<ol><li>b</li></ol>c</li></ol></td></tr>"
                                   "</table></li></ul>")));
    EXPECT_EQ((Texts{"o", "", "abc"}), paragraphTexts());
    const Texts row = paragraph(2);
    Texts styles;
    for (std::size_t i = 0; i + 1 < row.size(); ++i) {
        if (row[i] == "begin 51") {
            styles.push_back(row[i + 1]);
        }
    }
    // The item's text after its nested list takes no number of its own.
    EXPECT_EQ((Texts{"style {5=5 6=1 106=4.0em 110=1.0em}", "style {5=5 6=1 106=6.0em 110=1.0em}",
                     "style {106=4.0em 110=1.0em}"}),
              styles);
}

TEST_F(TableActionTest, ATableBrokenOffDoesNotCaptureTheNextFile)
{
    EXPECT_TRUE(parsePlain("<html><body><table><tr><td>a<p>b", 0));
    ASSERT_TRUE(parsePlain(chapter("<p>next</p>"), 1));
    EXPECT_EQ((Texts{"next"}), paragraphTexts(1));
}

TEST_F(TableActionTest, OnAndroidCellsAreMeasuredWithTheWidthTable)
{
    const PlatformType platform = BookModel::getPlatformType();
    const auto widths = BookModel::CharWidthMap;
    BookModel::setPlatformType(Android);
    BookModel::CharWidthMap[18] = {{'x', 29}, {0xE9, 100}};
    startPass();
    // 11 x 29 and 3 x 100 overflow the 290 px of the cell; the fake host's 9 and
    // 18 px would not.
    const int xs = tableHeight("<tr><td>" + std::string(11, 'x') + "</td><td>b</td></tr>");
    const int accents = tableHeight("<tr><td>\xc3\xa9\xc3\xa9\xc3\xa9</td><td>b</td></tr>");
    BookModel::CharWidthMap = widths;
    BookModel::setPlatformType(platform);
    EXPECT_EQ(18 + 5 + 18 + 10 + 10, xs);
    EXPECT_EQ(18 + 5 + 18 + 10 + 10, accents);
}

TEST_F(TableActionTest, DeepNestingFinishes)
{
    std::string open;
    std::string close;
    // Five elements a level: as deep as a document may nest.
    for (int i = 0; i < 200; ++i) {
        open += "<table><tr><td>" + std::to_string(i) + "<ul><li>";
        close = "</li></ul></td></tr></table>" + close;
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(parsePlain(chapter(open + "x" + close)));
    // Only a hang fails: how fast it parses depends on the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    const Texts texts = paragraphTexts();
    // Everything stays in the outermost table's one cell.
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(0u, texts[1].find("012"));
    EXPECT_EQ('x', texts[1].back());
}

TEST_F(TableActionTest, DebugTraceOfARow)
{
    const Texts widths = loggedWidths("<table><tr><td>a</td></tr></table>");
    EXPECT_EQ((Texts{"600"}), widths);
    EXPECT_EQ(1u, log.log().count("XHTMLTagTRAction xHTMLParser.htmlTableTR->height :  28"));
    EXPECT_EQ(1u, log.log().count("XHTMLTagTRAction td max height :  18"));
    EXPECT_EQ(1u, log.log().count("TableService getTableUnitHeight this->currentFontSize :  18"));
}

} // namespace
