/*
 * Parses small XHTML chapters holding lists and compares the paragraphs written to the block data
 * with the expected entries. Each test hands markup to the fixture's parse call for a block
 * number, then reads that block back as events, styles or texts, so the parse has to come before
 * the reads and both must name the same block. In the expected styles, entry 5 varies with the
 * kind of marker, entry 6 with the item's number, and entry 106 grows by 2.0em with each list
 * level.
 */
#include "tests/core/parse/xhtml/XHTMLChapterFixture.h"

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class ListActionTest : public XHTMLChapterFixture {
protected:
    // The paragraph style entry of every paragraph of the block, in order.
    Texts paragraphStyles(int block = 0) const
    {
        Texts styles;
        // The count is taken from the block's texts, so the result has one style for each text and
        // the two lists can be compared index by index.
        const int count = static_cast<int>(paragraphTexts(block).size());
        for (int n = 0; n < count; ++n) {
            styles.push_back(paragraphStyle(n, block));
        }
        return styles;
    }
};

TEST_F(ListActionTest, OrderedItemsBecomeNumberedParagraphs)
{
    ASSERT_TRUE(parsePlain(chapter("<ol><li>a</li><li>b</li></ol>")));
    // The numbering sits in the paragraph's own style, while the text run inside it has a separate
    // style without entries 5, 6 and 106.
    EXPECT_EQ((Texts{"begin -1", "style {5=5 6=1 106=2.0em 110=1.0em}", "begin 25", "attrs {}", "style {110=1.0em}",
                     "text \"a\"", "end 25"}),
              paragraph(0));
    EXPECT_EQ((Texts{"begin -1", "style {5=5 6=2 106=2.0em 110=1.0em}", "begin 25", "attrs {}", "style {110=1.0em}",
                     "text \"b\"", "end 25"}),
              paragraph(1));
    EXPECT_EQ((Texts{"a", "b"}), paragraphTexts());
}

TEST_F(ListActionTest, StartAttributeNumbersTheFirstItem)
{
    // The block data holds numbers of 0 or more, in 16 bits.
    const struct {
        // Each case gives the attribute and a piece of style expected for the first and the second
        // item. The trailing space ends the number, so "6=5 " does not match 6=50. For -1 the
        // piece "5=5 106" shows that entry 6 is left out, and the second item then gets 0. The
        // huge value stays at 65535 for both items instead of wrapping round.
        const char* start;
        const char* first;
        const char* second;
    } cases[] = {{"5", "6=5 ", "6=6 "},         {"0", "6=1 ", "6=2 "}, {"x", "6=1 ", "6=2 "},
                 {"", "6=1 ", "6=2 "},          {"-1", "5=5 106", "6=0 "},
                 {"99999999999", "6=65535 ", "6=65535 "}};
    // Every case is parsed into a block of its own, and the styles are read back from that same
    // block.
    int block = 0;
    for (const auto& test : cases) {
        ASSERT_TRUE(parsePlain(chapter(std::string("<ol start=\"") + test.start + "\"><li>a</li><li>b</li></ol>"),
                               block));
        EXPECT_NE(std::string::npos, paragraphStyle(0, block).find(test.first)) << test.start;
        EXPECT_NE(std::string::npos, paragraphStyle(1, block).find(test.second)) << test.start;
        ++block;
    }
}

TEST_F(ListActionTest, NestedUnorderedListsChangeMarkerAndMargin)
{
    ASSERT_TRUE(parsePlain(chapter("<ul><li>1<ul><li>2<ul><li>3<ul><li>4</li></ul></li></ul></li></ul></li></ul>")));
    EXPECT_EQ((Texts{"1", "2", "3", "4"}), paragraphTexts());
    // The marker goes 2, 3, 4 and then stays at 4 on the fourth level, while the margin keeps
    // growing to 8.0em.
    EXPECT_EQ((Texts{"style {5=2 6=1 106=2.0em 110=1.0em}", "style {5=3 6=1 106=4.0em 110=1.0em}",
                     "style {5=4 6=1 106=6.0em 110=1.0em}", "style {5=4 6=1 106=8.0em 110=1.0em}"}),
              paragraphStyles());
}

TEST_F(ListActionTest, TypeAttributeBeatsTheStyleSheet)
{
    const std::string head = "<style>ul { list-style-type: circle } ol { list-style-type: upper-roman }</style>";
    ASSERT_TRUE(parsePlain(chapter("<ul type=\"square\"><li>a</li></ul><ol type=\"i\"><li>b</li></ol>"
                                   "<ul><li>c</li></ul><ol><li>d</li></ol>"
                                   "<ol type=\"A\"><li>e</li></ol><ol type=\"a\"><li>f</li></ol>"
                                   "<ol type=\"I\"><li>g</li></ol><ul type=\"disc\"><li>h</li></ul>"
                                   "<ol type=\"circle\"><li>i</li></ol>",
                                   head)));
    // One entry per item, a to i. Only c and d have no type attribute and show the style sheet's
    // values, 3 and 8. The last entry shows that an ordered list accepts circle as well and gets
    // the same 3 as c.
    const Texts markers = {"5=4", "5=7", "5=3", "5=8", "5=13", "5=12", "5=8", "5=2", "5=3"};
    const Texts styles = paragraphStyles();
    // Must stop the test on a mismatch, as the loop below indexes both lists by the same number.
    ASSERT_EQ(markers.size(), styles.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_NE(std::string::npos, styles[i].find(markers[i])) << i << " " << styles[i];
    }
}

TEST_F(ListActionTest, UnknownTypeFallsBackToTheListKind)
{
    ASSERT_TRUE(parsePlain(chapter("<ol type=\"1\"><li>a</li></ol><ul type=\"x\"><li>b</li></ul>")));
    EXPECT_EQ((Texts{"style {5=5 6=1 106=2.0em 110=1.0em}", "style {5=2 6=1 106=2.0em 110=1.0em}"}),
              paragraphStyles());
}

TEST_F(ListActionTest, InlineRunsOfAnItemFollowEachOther)
{
    ASSERT_TRUE(parsePlain(chapter("<ul><li>x<b>y</b>z</li></ul><p>after</p>")));
    // The item stays one paragraph with three runs, and only the middle one carries the bold entry
    // 1=2.
    EXPECT_EQ((Texts{"begin -1", "style {5=2 6=1 106=2.0em 110=1.0em}",
                     "begin 25", "attrs {}", "style {110=1.0em}", "text \"x\"", "end 25",
                     "begin 28", "attrs {}", "style {1=2 110=1.0em}", "text \"y\"", "end 28",
                     "begin 25", "attrs {}", "style {110=1.0em}", "text \"z\"", "end 25"}),
              paragraph(0));
    // The bold run ended inside the item: what follows the list is not bold.
    EXPECT_EQ((Texts{"begin 51", "style {110=1.0em}", "text \"after\""}), paragraph(1));
}

TEST_F(ListActionTest, OnlyTheFirstParagraphOfAnItemCarriesTheMarker)
{
    ASSERT_TRUE(parsePlain(chapter("<ol><li><p>one</p><p>two</p></li><li>three</li></ol>")));
    EXPECT_EQ((Texts{"one", "two", "three"}), paragraphTexts());
    // The second paragraph keeps the item's margin but uses up no number, so the next item is 2
    // and not 3.
    EXPECT_EQ((Texts{"style {5=5 6=1 106=2.0em 110=1.0em}", "style {106=2.0em 110=1.0em}",
                     "style {5=5 6=2 106=2.0em 110=1.0em}"}),
              paragraphStyles());
    EXPECT_EQ((Texts{"begin -1", "style {106=2.0em 110=1.0em}", "text \"two\""}), paragraph(1));
}

// The outer item's text after a nested list goes on that item: it takes no
// marker and no number, and the next item keeps its own number.
TEST_F(ListActionTest, NestedListSplitsTheOuterItem)
{
    ASSERT_TRUE(parsePlain(chapter("<ul><li>a<ul><li>b</li></ul>c</li></ul>")));
    EXPECT_EQ((Texts{"a", "b", "c"}), paragraphTexts());
    EXPECT_EQ((Texts{"style {5=2 6=1 106=2.0em 110=1.0em}", "style {5=3 6=1 106=4.0em 110=1.0em}",
                     "style {106=2.0em 110=1.0em}"}),
              paragraphStyles());

    ASSERT_TRUE(parsePlain(chapter("<ol><li>a<ol><li>b</li></ol><p>c</p></li><li>d</li></ol>"), 1));
    EXPECT_EQ((Texts{"a", "b", "c", "d"}), paragraphTexts(1));
    // The inner list counts from 1 by itself. After it ends, the outer margin of 2.0em and the
    // outer count are back, which gives d number 2.
    EXPECT_EQ((Texts{"style {5=5 6=1 106=2.0em 110=1.0em}", "style {5=5 6=1 106=4.0em 110=1.0em}",
                     "style {106=2.0em 110=1.0em}", "style {5=5 6=2 106=2.0em 110=1.0em}"}),
              paragraphStyles(1));
}

TEST_F(ListActionTest, ItemNumbersAboveFiftySevenSurviveTheBlockData)
{
    std::string items;
    for (int i = 1; i <= 64; ++i) {
        items += "<li>item " + std::to_string(i) + "</li>";
    }
    ASSERT_TRUE(parsePlain(chapter("<ol>" + items + "</ol><p>end</p>")));
    const Texts texts = paragraphTexts();
    // 64 items and the closing paragraph make 65. Item i is at index i - 1 and the closing
    // paragraph at 64, so a wrong count must end the test before the texts are indexed.
    ASSERT_EQ(65u, texts.size());
    for (int i = 1; i <= 64; ++i) {
        EXPECT_EQ("item " + std::to_string(i), texts[i - 1]);
        EXPECT_EQ("style {5=5 6=" + std::to_string(i) + " 106=2.0em 110=1.0em}", paragraphStyle(i - 1)) << i;
    }
    EXPECT_EQ((Texts{"begin 51", "style {110=1.0em}", "text \"end\""}), paragraph(64));
}

TEST_F(ListActionTest, ItemOutsideAnyListStandsOnItsOwn)
{
    ASSERT_TRUE(parsePlain(chapter("<li>a</li><p>b</p><li>c</li>")));
    EXPECT_EQ((Texts{"a", "b", "c"}), paragraphTexts());
    // Without a list there is no entry 5 and the margin is 0.0em, yet the items are still counted:
    // the paragraph between them does not reset the number, so c gets 2.
    EXPECT_EQ((Texts{"style {6=1 106=0.0em 110=1.0em}", "style {110=1.0em}", "style {6=2 106=0.0em 110=1.0em}"}),
              paragraphStyles());
}

TEST_F(ListActionTest, EmptyItemsWriteNothing)
{
    ASSERT_TRUE(parsePlain(chapter("<ol><li></li><li>  </li><li>a</li></ol>")));
    EXPECT_EQ((Texts{"a"}), paragraphTexts());
    // Neither the empty item nor the one with only spaces takes a number, so the third item is
    // numbered 1.
    EXPECT_EQ("style {5=5 6=1 106=2.0em 110=1.0em}", paragraphStyle(0));
}

TEST_F(ListActionTest, AnItemHoldingOnlyAnImageGetsNoMarker)
{
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end. The 24 bytes are the 8 byte signature, the chunk's length and name, and a width and
    // height of 10 each.
    std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x0A\0\0\0\x0A", 24);
    png.resize(64, '\0');
    writeBook({{"OEBPS/a.png", png}, {"OEBPS/c1.xhtml", chapter("<ul><li><img src=\"a.png\"/></li><li>b</li></ul>")}});
    ASSERT_TRUE(parseEntry("c1.xhtml"));
    EXPECT_EQ((Texts{"begin 51", "style {}", "begin 10", "style {110=1.0em}",
                     "image 0 \"" + entryPath("OEBPS/a.png") + "\""}),
              paragraph(0));
    // Unlike an empty item, the image's item does count: b is number 2 although no 1 was written.
    EXPECT_EQ("style {5=2 6=2 106=2.0em 110=1.0em}", paragraphStyle(1));
}

TEST_F(ListActionTest, AListBrokenOffDoesNotCaptureTheNextFile)
{
    // The markup ends with the list, the item and the paragraph still open, and the parse is still
    // expected to succeed. List state left over from it would show in the next block as a marker,
    // number or margin in the style.
    EXPECT_TRUE(parsePlain("<html><body><ul><li>a<p>b", 0));
    ASSERT_TRUE(parsePlain(chapter("<p>next</p>"), 1));
    EXPECT_EQ((Texts{"next"}), paragraphTexts(1));
    EXPECT_EQ("style {110=1.0em}", paragraphStyle(0, 1));
}

} // namespace
