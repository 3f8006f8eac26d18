/*
 * Parses small NCX documents from memory with NCXReader and checks the tree of NavPoint entries
 * that catalog() returns, along with the number parser for play orders. Most documents are put
 * together from the helpers in the epub namespace, others are written out where a test needs odd
 * markup. An entry made by navOpen stays open, so its children follow it in the string and the
 * test adds the closing tag.
 */
#include "core/foundation/io/StringInputStream.h"
#include "core/parse/epub/NCXReader.h"
#include "tests/core/parse/epub/EpubFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using epub::navOpen;
using epub::navPoint;

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the calling test. The tests therefore still
// need their own ASSERT on the catalog's size before they index it.
void read(NCXReader& reader, const std::string& document)
{
    StringInputStream stream(document.data(), document.size());
    ASSERT_TRUE(reader.readDocument(&stream));
}

} // namespace

TEST(NCXReaderTest, ReadsTheNavigationMapAsATree)
{
    NCXReader reader;
    // The two closing tags end Two and then Part, so End is back at the top: Part (0) holds One
    // and Two (1), and Two holds Deep (2).
    read(reader, epub::ncx(navOpen("Part", "Text/part.xhtml", "1") + navPoint("One", "Text/c%201.xhtml#s1", "2") +
                           navOpen("Two", "Text/c2.xhtml", "3") + navPoint("Deep", "c3.xhtml", "4") +
                           "</navPoint></navPoint>\n" + navPoint("End", "end.xhtml", "5")));

    const std::vector<NavPoint*>& top = reader.catalog();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->text, "Part");
    EXPECT_EQ(top[0]->contentHref, "Text/part.xhtml");
    EXPECT_EQ(top[0]->level, 0u);
    ASSERT_EQ(top[0]->children.size(), 2u);
    EXPECT_EQ(top[0]->children[0]->contentHref, "Text/c 1.xhtml#s1");
    EXPECT_EQ(top[0]->children[0]->level, 1u);
    ASSERT_EQ(top[0]->children[1]->children.size(), 1u);
    EXPECT_EQ(top[0]->children[1]->children[0]->text, "Deep");
    EXPECT_EQ(top[0]->children[1]->children[0]->level, 2u);
    EXPECT_EQ(top[0]->children[1]->children[0]->playOrder, 4);
    EXPECT_EQ(top[1]->text, "End");
    EXPECT_TRUE(top[1]->children.empty());
}

TEST(NCXReaderTest, PlayOrderTextReadsAsADecimalNumber)
{
    // Leading blanks and a sign are accepted and reading stops at the first other character, so "
    // \t+12x" gives 12. No digits give 0, a leading zero does not mean octal (0010 is 10, not 8),
    // and values beyond int are clamped to its limits.
    const std::vector<std::pair<const char*, int>> cases = {
        {"7", 7}, {" \t+12x", 12}, {"-3", -3}, {"abc", 0}, {"", 0}, {"0010", 10},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(NCXReader::parsePlayOrder(text), value) << '"' << text << '"';
    }
}

TEST(NCXReaderTest, EntriesWithoutPlayOrderAreCountedInDocumentOrder)
{
    NCXReader reader;
    read(reader, epub::ncx(navOpen("a", "a.xhtml") + navPoint("b", "b.xhtml", "40") + navPoint("c", "c.xhtml") +
                           "</navPoint>\n" + navPoint("d", "d.xhtml")));
    const std::vector<NavPoint*>& top = reader.catalog();
    ASSERT_EQ(top.size(), 2u);
    // Only entries without a number use up the count: a takes 0, b keeps its own 40, c takes 1 and
    // d takes 2. Had the count gone on from b, c would be 41.
    EXPECT_EQ(top[0]->playOrder, 0);
    EXPECT_EQ(top[0]->children[0]->playOrder, 40);
    EXPECT_EQ(top[0]->children[1]->playOrder, 1);
    EXPECT_EQ(top[1]->playOrder, 2);
}

TEST(NCXReaderTest, LabelsJoinTheirTextsAndAnEmptyOneBecomesDots)
{
    NCXReader reader;
    read(reader, epub::ncx("<navPoint><navLabel><text>A &amp; B</text><text>, C</text></navLabel>"
                           "<content src=\"a.xhtml\"/></navPoint>\n"
                           "<navPoint><navLabel><text></text></navLabel><content src=\"b.xhtml\"/></navPoint>\n"
                           "<navPoint><content src=\"c.xhtml\"/><content src=\"#x\"/></navPoint>\n"));
    const std::vector<NavPoint*>& top = reader.catalog();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]->text, "A & B, C");
    EXPECT_EQ(top[1]->text, "...");
    EXPECT_EQ(top[2]->text, "...");
    // The second content element extends the first href instead of replacing it.
    EXPECT_EQ(top[2]->contentHref, "c.xhtml#x");
}

TEST(NCXReaderTest, PrefixesAreDroppedWhateverTheyName)
{
    NCXReader reader;
    // The text and content tags carry a prefix bound to a foreign namespace and still count,
    // because only the local name is compared.
    read(reader, "<?xml version=\"1.0\"?>\n"
                 "<n:ncx xmlns:n=\"http://www.daisy.org/z3986/2005/ncx/\" xmlns:o=\"urn:other\"><n:navMap>"
                 "<n:navPoint playOrder=\"1\"><n:navLabel><o:text>One</o:text></n:navLabel>"
                 "<o:content src=\"one.xhtml\"/></n:navPoint>"
                 "</n:navMap></n:ncx>\n");
    ASSERT_EQ(reader.catalog().size(), 1u);
    EXPECT_EQ(reader.catalog()[0]->text, "One");
    EXPECT_EQ(reader.catalog()[0]->contentHref, "one.xhtml");
}

TEST(NCXReaderTest, EntriesOutsideTheNavigationMapAreIgnored)
{
    NCXReader reader;
    // The pageList holds a real navPoint too, so the tag name alone does not make an entry.
    read(reader, epub::ncx(navPoint("Chapter", "c1.xhtml", "1"),
                           "<pageList><pageTarget playOrder=\"2\" type=\"normal\" value=\"1\">"
                           "<navLabel><text>1</text></navLabel><content src=\"c1.xhtml#p1\"/></pageTarget>"
                           "<navPoint><navLabel><text>stray</text></navLabel></navPoint></pageList>\n"
                           "<navList><navTarget id=\"t\"><navLabel><text>Table</text></navLabel>"
                           "<content src=\"c1.xhtml#t\"/></navTarget></navList>\n"));
    ASSERT_EQ(reader.catalog().size(), 1u);
    EXPECT_EQ(reader.catalog()[0]->text, "Chapter");
}

TEST(NCXReaderTest, AnEntryLeftOpenKeepsWhatItHad)
{
    NCXReader reader;
    // Unexpected tags are ignored; the document breaks off inside an entry.
    const std::string document = "<?xml version=\"1.0\"?>\n<ncx><navMap><navLabel/><text>x</text>"
                                 "<navPoint playOrder=\"3\"><content src=\"a.xhtml\"/>"
                                 "<navPoint><navLabel><text>inner";
    StringInputStream stream(document.data(), document.size());
    ASSERT_TRUE(reader.readDocument(&stream));
    // A true result from readDocument does not mean the document was complete; only isWellFormed
    // tells.
    EXPECT_FALSE(reader.isWellFormed());
    ASSERT_EQ(reader.catalog().size(), 1u);
    // The dots of an empty label are missing here because the entry never reached its end tag.
    EXPECT_EQ(reader.catalog()[0]->text, "");
    ASSERT_EQ(reader.catalog()[0]->children.size(), 1u);
    EXPECT_EQ(reader.catalog()[0]->children[0]->text, "inner");
}
