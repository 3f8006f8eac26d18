/*
 * Checks how table columns get their widths and how the text of a cell becomes a height. The width
 * tests load rows of cell styles, read each column back and call clear() before starting an
 * unrelated table. The height tests call init() with a line width, feed text, paragraphs and
 * images in reading order, then ask for the height so far. State builds up in the service between
 * these calls, so init() has to come before each new cell. With the fixture's numbers an ASCII
 * character is 9 px wide, and lines of 18 px stand 5 px apart.
 */
#include "core/parse/xhtml/TableService.h"

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeLocalService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The fake host measures ASCII at half the font size and other two-byte
// characters at the font size; three-byte characters are the font size plus
// the word space without measuring.
class TableServiceTest : public ::testing::Test {
protected:
    TableServiceTest()
    {
        // The expected numbers below derive from these values: percentages are taken of 600, one
        // em is 18, and a three-byte character is 18 + 2 = 20 wide.
        config.readWidth = 600;
        config.fontSize = 18;
        config.wordSpace = 2;
        config.scale = 1.0f;
    }

    TableService make(PlatformType platform = Mac) { return TableService(platform, &config, &host, nullptr); }

    // The caller keeps the returned style alive while loadTableUnitWidth runs, because the row
    // holds raw pointers taken from it. A null pointer in a row stands for a cell without a style.
    static std::unique_ptr<TextStyle> width(double value, TextStyle::SizeUnit unit)
    {
        auto style = std::make_unique<TextStyle>();
        style->unitStyles[TextStyle::WIDTH] = TextStyle::Unit(value, unit);
        return style;
    }

    std::vector<int> widths(TableService& service, int cells) const
    {
        std::vector<int> result;
        for (int i = 0; i < cells; ++i) {
            result.push_back(service.getTableUnitWidth(i));
        }
        return result;
    }

    // Declared first, so it is destroyed last and still captures what the other members log. The
    // service holds the addresses of config and host, so it must not outlive the fixture.
    ScopedCapturingLogger log;
    ReadAreaConfig config;
    FakeLocalService host;
};

TEST_F(TableServiceTest, CellsWithoutWidthsShareTheReadingWidth)
{
    TableService service = make();
    service.loadTableUnitWidth({nullptr, nullptr});
    EXPECT_EQ((std::vector<int>{300, 300}), widths(service, 2));
    // A column that no row has defined reads as 0.
    EXPECT_EQ(0, service.getTableUnitWidth(2));
}

TEST_F(TableServiceTest, PercentAndEmWidthsComeFirstAndTheRestIsShared)
{
    TableService service = make();
    const auto half = width(50, TextStyle::PERCENT);
    // 50% of 600 is 300, and the two cells without a width split the other 300.
    service.loadTableUnitWidth({half.get(), nullptr, nullptr});
    EXPECT_EQ((std::vector<int>{300, 150, 150}), widths(service, 3));

    service.clear();
    // The value counts whole ems in spite of the unit's name: 10 * 18 = 180, which leaves 420 for
    // the first column.
    const auto em = width(10, TextStyle::EM_100);
    service.loadTableUnitWidth({nullptr, em.get()});
    EXPECT_EQ((std::vector<int>{420, 180}), widths(service, 2));
}

TEST_F(TableServiceTest, PixelAndUndefinedWidthsCountAsNone)
{
    TableService service = make();
    const auto pixels = width(120, TextStyle::PIXEL);
    const auto undefined = width(120, TextStyle::UNDEFINED);
    // All three cells share 600 / 3 = 200. Had the pixel width been used, the first column would
    // be 120.
    service.loadTableUnitWidth({pixels.get(), undefined.get(), nullptr});
    EXPECT_EQ((std::vector<int>{200, 200, 200}), widths(service, 3));
}

TEST_F(TableServiceTest, TheFirstRowFixesAColumnUntilCleared)
{
    TableService service = make();
    service.loadTableUnitWidth({nullptr, nullptr});
    const auto quarter = width(25, TextStyle::PERCENT);
    // Columns 0 and 1 keep their 300 from the first row although this row asks for 150 in column
    // 0. Only the third column is new, and the total of 825 is not narrowed afterwards.
    service.loadTableUnitWidth({quarter.get(), nullptr, nullptr});
    // The new column takes its share of what the percent width leaves: (600 - 150) / 2.
    EXPECT_EQ((std::vector<int>{300, 300, 225}), widths(service, 3));

    service.clear();
    service.loadTableUnitWidth({quarter.get(), nullptr, nullptr});
    EXPECT_EQ((std::vector<int>{150, 225, 225}), widths(service, 3));
}

TEST_F(TableServiceTest, WidthsOverTheRowAreClampedToOneCharacter)
{
    TableService service = make();
    const auto wide = width(80, TextStyle::PERCENT);
    // 80% of 600 is 480 for each wide column. At 286 each they take 572, which leaves 28 for the
    // third.
    service.loadTableUnitWidth({wide.get(), wide.get(), nullptr});
    // 480 + 480 are narrowed alike to leave the third column one character of
    // text, and the row fits the page.
    EXPECT_EQ((std::vector<int>{286, 286, 18 + TableService::CellInset}), widths(service, 3));

    service.clear();
    // A width of zero is raised to the same minimum of one character plus the inset, so a column
    // never becomes too narrow for text.
    const auto none = width(0, TextStyle::PERCENT);
    service.loadTableUnitWidth({none.get()});
    EXPECT_EQ(18 + TableService::CellInset, service.getTableUnitWidth(0));
}

TEST_F(TableServiceTest, LinesFillByTheLineRules)
{
    const std::string chinese3 = "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad";
    // Each case is one cell: its pieces are fed in order and the height is compared once at the
    // end. Literals with a no-break space are split before the b, because a hex escape would take
    // that letter as another digit.
    const struct {
        int lineWidth;
        std::vector<std::string> pieces;
        int height;
        const char* why;
    } cases[] = {
        {290, {"short line"}, 18, "one line: the font size"},
        {90, {std::string(10, 'x')}, 18, "ten ASCII characters of 9 px fill a line exactly"},
        {90, {std::string(21, 'x')}, 3 * 18 + 2 * 5, "lines 5 px apart"},
        {90, {std::string(6, 'x'), std::string(6, 'x')}, 18 + 5 + 18, "pieces continue the same line"},
        {90, {"aaaaaa bbbbbbbbb cc"}, 3 * 18 + 2 * 5, "a word goes to the next line whole"},
        {90, {"aaaaaa bbb", "bbbbbb cc"}, 3 * 18 + 2 * 5, "also across pieces of other styles"},
        {54, {"\xe4\xb8\xad\xe4\xb8\xad\xef\xbc\x8c\xe4\xb8\xad"}, 3 * 18 + 2 * 5,
         "a closing mark takes a character along: 中|中，|中"},
        {90, {"", std::string(10, 'x')}, 18, "an empty piece changes nothing"},
        {90, {"aaaaaaaa\xc2\xa0" "b"}, 18, "a no-break space is laid out as a space, 9 px"},
        {90, {"aaaaaaaaa\xc2\xa0" "bb"}, 18 + 5 + 18, "and a line breaks at it"},
        {60, {chinese3}, 18, "three-byte characters: font size + word space, 20 each"},
        {59, {chinese3}, 18 + 5 + 18, "the third one no longer fits"},
        {40, {"\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80"}, 18 + 5 + 18, "two-byte 18, four-byte 18 + 2"},
        {100, {"ab\xe4\xb8"}, 18, "a cut-off character is one character"},
        {90, {"\u0628\u064E\u0628\u064E\u0628\u064E\u0628\u064E\u0628\u064E"}, 18,
         "Arabic letters in their forms, 18 each, fill a line; their marks take no room"},
        {90, {"\u0644\u0627\u0644\u0627\u0644\u0627\u0644\u0627\u0644\u0627"}, 18,
         "nor does the alef of lam-alef"},
        {1, {chinese3}, 3 * 18 + 2 * 5, "a character wider than the line fills a line of its own"},
        {0, {chinese3}, 3 * 18 + 2 * 5, "also on a line of no width"},
        {-500, {chinese3}, 3 * 18 + 2 * 5, "and on a negative one"},
    };
    // The list is static and shared with other tests, so it is put back straight away. The
    // full-width comma is in it while the service is constructed, before any text is laid out.
    const std::vector<std::string> savedHead = BookModel::notRowHeadCharVector;
    BookModel::notRowHeadCharVector = {"\xef\xbc\x8c"};
    TableService service = make();
    BookModel::notRowHeadCharVector = savedHead;
    for (const auto& test : cases) {
        // Drops the lines of the previous case, so one service can run them all.
        service.init(test.lineWidth);
        for (const std::string& piece : test.pieces) {
            // There is no init() between pieces, so the open line and an unfinished word carry
            // over. In "aaaaaa bbb" + "bbbbbb cc" the nine b's form one word of 81 px, which does
            // not fit in the 27 px left and moves down whole.
            service.getTableUnitHeight(piece, nullptr);
        }
        EXPECT_EQ(test.height, service.getCurrentHeight()) << test.why;
    }
}

TEST_F(TableServiceTest, TheStyleFontSizeMeasuresTheText)
{
    TableService service = make();
    TextStyle style;
    style.unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(2.0, TextStyle::EM_100);
    service.init(100);
    // 36 px: ASCII 18 wide, five to a line plus one.
    service.getTableUnitHeight(std::string(6, 'x'), &style);
    EXPECT_EQ(36 + 5 + 36, service.getCurrentHeight());
}

TEST_F(TableServiceTest, ThreeByteCharactersAreNotMeasuredByTheHost)
{
    TableService service = make();
    // Read after construction, so measuring done while the service is built does not count.
    const int callsBefore = host.measureTextCalls();
    service.init(600);
    service.getTableUnitHeight("\xe4\xb8\xad\xe6\x96\x87", nullptr);
    EXPECT_EQ(callsBefore, host.measureTextCalls());
}

TEST_F(TableServiceTest, ParagraphsAndImagesEndLines)
{
    TableService service = make();
    TextStyle large;
    large.unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(30, TextStyle::PIXEL);
    service.init(100);
    EXPECT_EQ(0, service.getCurrentHeight());
    // A paragraph that begins on an empty line adds nothing.
    service.startParagraph();
    service.getTableUnitHeight("a", nullptr);
    // A line is as high as its largest text: 18 and 30 on the same line give 30.
    service.getTableUnitHeight("b", &large);
    EXPECT_EQ(30, service.getCurrentHeight());
    // The next paragraph starts a line 5 px below.
    service.startParagraph();
    service.getTableUnitHeight("c", nullptr);
    EXPECT_EQ(30 + 5 + 18, service.getCurrentHeight());
    // An image joins the line it ends, whatever its size; the next line is empty.
    service.addImageLine(40);
    EXPECT_EQ(30 + 5 + 40 + 5, service.getCurrentHeight());
    // The line ended here is empty and the image has no height, so only the 5 px gap is added. The
    // startParagraph() that follows finds an empty line and leaves the height alone.
    service.addImageLine(0);
    EXPECT_EQ(30 + 5 + 40 + 5 + 5, service.getCurrentHeight());
    service.startParagraph();
    EXPECT_EQ(30 + 5 + 40 + 5 + 5, service.getCurrentHeight());
    // A new cell starts from nothing.
    service.init(100);
    EXPECT_EQ(0, service.getCurrentHeight());
}

TEST_F(TableServiceTest, DebugLogsTheFontSizes)
{
    TableService service = make();
    service.setDebug(true);
    service.init(100);
    service.getTableUnitHeight("a", nullptr);
    service.getCurrentHeight();
    // Each message is expected once for its one call. The second getCurrentHeight() below runs
    // with debug off, so the count has to stay at 1.
    EXPECT_EQ(1u, log.log().count("getTableUnitHeight this->currentFontSize : "));
    EXPECT_EQ(1u, log.log().count("getCurrentHeight this->currentFontSize : "));

    service.setDebug(false);
    service.getCurrentHeight();
    EXPECT_EQ(1u, log.log().count("getCurrentHeight this->currentFontSize : "));
}

} // namespace
