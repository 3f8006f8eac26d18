#include "tests/core/parse/xhtml/XHTMLChapterFixture.h"

#include "core/parse/xhtml/HtmlTreeReader.h"
#include "core/parse/xhtml/XHTMLTextModeTagAction.h"
#include <algorithm>
#include <chrono>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class XHTMLParserTest : public XHTMLChapterFixture {
};

// ---- selectors and precedence ----

// The selector texts an element is looked up by, in lookup order, are shown
// by their effect: with rules for a text and every text after it, each giving
// its own colour, the element takes the colour of that text.
TEST_F(XHTMLParserTest, NestedElementWithClassesIsLookedUpByTheseSelectorsInOrder)
{
    const struct {
        std::string body;
        Texts selectors;
    } cases[] = {
        {"<div class=\"c\"><p class=\"a b\">x</p></div>",
         {"p.a b", ".a", "p.a", ".b", "p.b", "p", "body p", "div p", "div.c p"}},
        {"<div><p id=\"n\" class=\"a  b\">x</p></div>",
         {"#n", "p.a  b", ".a", "p.a", ".", "p.", ".b", "p.b", "p", "body p", "div p"}},
        {"<div class=\"c d\"><section><p>x</p></section></div>", {"p", "body p", "div p", "section p", "div.c d p"}},
    };
    int block = 0;
    for (const auto& test : cases) {
        for (std::size_t first = 0; first < test.selectors.size(); ++first) {
            std::string sheet;
            for (std::size_t i = test.selectors.size(); i-- > first;) {
                sheet += test.selectors[i] + "{color:#0000" + std::to_string(10 + i) + "}\n";
            }
            if (block >= Blocks) {
                prepareBlock(block);
            }
            ASSERT_TRUE(parsePlain(chapter(test.body, "<style>" + sheet + "</style>"), block));
            EXPECT_NE(std::string::npos, paragraphStyle(1, block).find("51=#0000" + std::to_string(10 + first)))
                << test.selectors[first] << " in " << test.body << ": " << paragraphStyle(1, block);
            ++block;
        }
    }
}

TEST_F(XHTMLParserTest, SelectorFormsApplyInListOrder)
{
    // The id rule comes first, so its colour holds; the class rule still adds
    // what the id rule lacks.
    ASSERT_TRUE(parsePlain(chapter("<div class=\"c\"><p id=\"n\" class=\"a\">x</p></div>",
                                   "<style>div.c p{color:#000001;text-align:center}"
                                   " .a{color:#000002;font-style:italic} #n{color:#000003}</style>")));
    EXPECT_EQ("style {0=3 2=1 51=#000003 110=1.0em}", paragraphStyle(1));
}

TEST_F(XHTMLParserTest, InlineStyleBeatsStyleElementWhichHidesTheLinkedSheet)
{
    writeBook({{"OEBPS/Text/c1.xhtml",
                chapter("<p style=\"color:#ff0000\">a</p><p>b</p><h6>c</h6>",
                        "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/a.css\"/>"
                        "<style>p{color:#0000ff}</style>")}});
    cacheSheet(entryPath("OEBPS/Styles/a.css"), "p{color:#00ff00;text-align:center} h6{color:#00ff00}");
    ASSERT_TRUE(parseEntry("Text/c1.xhtml"));

    EXPECT_EQ("style {51=#ff0000 110=1.0em}", paragraphStyle(0));
    // The linked rule for p is not consulted at all, not even for the alignment.
    EXPECT_EQ("style {51=#0000ff 110=1.0em}", paragraphStyle(1));
    EXPECT_EQ("style {1=2 51=#00ff00 110=1.0em}", paragraphStyle(2));
}

TEST_F(XHTMLParserTest, BodyColoursAreInheritedButNotItsLengths)
{
    ASSERT_TRUE(parsePlain(
        "<html><body style=\"margin-left:2em;color:#112233\"><p>x</p><p style=\"font-size:0px\">y</p></body></html>"));
    EXPECT_EQ("style {51=#112233 110=1.0em}", paragraphStyle(0));
    // A font size of 0 or less never reaches the block data.
    EXPECT_EQ("style {51=#112233 110=1.0em}", paragraphStyle(1));

    EXPECT_EQ("#112233", model->getPageStyleMap()->at(0)->color);
}

TEST_F(XHTMLParserTest, StyleElementInsideBodyKeepsTheRestOfTheBody)
{
    ASSERT_TRUE(parsePlain(chapter("<p>a</p><style>p{color:#ff0000}</style><p>b</p>tail")));
    EXPECT_EQ((Texts{"a", "b", "tail"}), paragraphTexts());
    EXPECT_EQ("style {51=#ff0000 110=1.0em}", paragraphStyle(1));
}

TEST_F(XHTMLParserTest, SheetsOfOneChapterDoNotReachTheNext)
{
    ASSERT_TRUE(parsePlain(chapter("<p>a</p>", "<style>p{color:#ff0000}</style>")));
    ASSERT_TRUE(parsePlain(chapter("<p>b</p>"), 1));
    EXPECT_EQ("style {110=1.0em}", paragraphStyle(0, 1));
}

TEST_F(XHTMLParserTest, EachChapterGetsTheRulesOfItsOwnStyleElement)
{
    // The same sheet again, another one, and none: the parser keeps the
    // parse of the last sheet for the next chapter repeating it.
    const struct {
        std::string head;
        std::string style;
    } chapters[] = {
        {"<style>p{color:#ff0000}</style>", "style {51=#ff0000 110=1.0em}"},
        {"<style>p{color:#ff0000}</style>", "style {51=#ff0000 110=1.0em}"},
        {"<style>p{color:#00ff00}</style>", "style {51=#00ff00 110=1.0em}"},
        {"", "style {110=1.0em}"},
        {"<style>p{color:#00ff00}</style>", "style {51=#00ff00 110=1.0em}"},
    };
    for (int block = 0; block < static_cast<int>(std::size(chapters)); ++block) {
        if (block >= Blocks) {
            prepareBlock(block);
        }
        ASSERT_TRUE(parsePlain(chapter("<p>x</p>", chapters[block].head), block));
        EXPECT_EQ(chapters[block].style, paragraphStyle(0, block)) << block;
    }
}

// ---- white space ----

TEST_F(XHTMLParserTest, WhiteSpaceCollapsesAndIsDroppedAtLineStarts)
{
    const struct {
        std::string body;
        Texts paragraphs;
    } cases[] = {
        {"<p>  x</p>", {"x"}},
        {"<p>a</p>\n  \t\n<p>b</p>", {"a", "b"}},
        {"<p><b>a</b> <i>b</i></p>", {"a b"}},
        {"<p>x &amp; y</p>", {"x & y"}},
        {"<p>a\n   b  </p>", {"a b "}},
        {"<p>a <b> b</b></p>", {"a b"}},
        {"<p>a<br/>\n  b</p>", {"ab"}},
        {"<pre>  a\n  b</pre><p> c</p>", {"  a\n  b", "c"}},
        // The line feed that ends <pre>'s own line is not text; later ones are.
        {"<pre>\n  a\n</pre>", {"  a\n"}},
        {"<pre>\n\nb</pre>", {"\nb"}},
        {"<pre><code>\nc</code></pre>", {"\nc"}},
        {"<p>\xC2\xA0x</p>", {"\xC2\xA0x"}},
        // Runs longer than a word of eight bytes, on either side of white space.
        {"<p>\n    0123456789abcdef  \t ghijklmnopqrstuv\r\n  wx</p>", {"0123456789abcdef ghijklmnopqrstuv wx"}},
        {"<p>\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89 \xE5\x9B\x9B\xE4\xBA\x94\xE5\x85\xAD</p>",
         {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89 \xE5\x9B\x9B\xE4\xBA\x94\xE5\x85\xAD"}},
    };
    expectParagraphTexts(cases);
}

TEST_F(XHTMLParserTest, WhiteSpaceCollapsesAcrossTheReadersChunks)
{
    std::string body = "<p>";
    std::string expected;
    for (int word = 0; word < 3000; ++word) {
        body += "abc \n \t";
        expected += "abc ";
    }
    body += "</p>";
    ASSERT_TRUE(parsePlain(chapter(body)));
    EXPECT_EQ((Texts{expected}), paragraphTexts());
}

// ---- implicit paragraphs ----

TEST_F(XHTMLParserTest, TextOutsideParagraphsGetsParagraphsOfItsOwn)
{
    ASSERT_TRUE(parsePlain(chapter("lead <p>x</p> tail <b>bold</b><div><p>in</p>after</div>")));
    EXPECT_EQ((Texts{"lead ", "x", "tail bold", "", "in", "after"}), paragraphTexts());
    const std::vector<std::string> all = events();
    ASSERT_FALSE(all.empty());
    // Nothing is written before the first recorded paragraph.
    EXPECT_EQ("paragraph 0", all.front());
    EXPECT_EQ((Texts{"begin 51", "style {}", "text \"lead \""}), paragraph(0));
}

// ---- anchors ----

TEST_F(XHTMLParserTest, AnchorsRecordTheChapterAndEveryIdAtTheirPage)
{
    std::string body = "<p id=\"first\">0</p><span id=\"dup\">s</span>";
    for (int row = 1; row < 40; ++row) {
        body += "<p>" + std::to_string(row) + "</p>";
    }
    body += "<p id=\"dup\">late</p>";
    writeBook({{"OEBPS/Text/c1.xhtml", chapter(body)}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml", 1));

    EXPECT_EQ("1:0", addressPage("OEBPS/Text/c1.xhtml"));
    EXPECT_EQ("1:0", addressPage("OEBPS/Text/c1.xhtml#first"));
    // The later element of a repeated id wins.
    EXPECT_EQ("1:1", addressPage("OEBPS/Text/c1.xhtml#dup"));
    EXPECT_EQ(2, model->getBlockPageIndexMap()->at(1).at(BookModel::BlockTotalPageCount).getBlockIndex());
}

TEST_F(XHTMLParserTest, AnOldStyleNamedAnchorIsAnAddressLikeAnId)
{
    std::string body = "<p>0</p>";
    for (int row = 1; row < 40; ++row) {
        body += "<p>" + std::to_string(row) + "</p>";
    }
    body += "<p><a name=\"late\">late</a><a id=\"i\" name=\"n\"/><span name=\"s\">s</span></p>";
    writeBook({{"OEBPS/Text/c1.xhtml", chapter(body)}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml", 1));

    EXPECT_EQ("1:1", addressPage("OEBPS/Text/c1.xhtml#late"));
    EXPECT_EQ("1:1", addressPage("OEBPS/Text/c1.xhtml#i"));
    // An id wins over the name; only links name their targets so.
    EXPECT_EQ("none", addressPage("OEBPS/Text/c1.xhtml#n"));
    EXPECT_EQ("none", addressPage("OEBPS/Text/c1.xhtml#s"));
}

TEST_F(XHTMLParserTest, PlainChapterIsAddressedByItsWholePath)
{
    ASSERT_TRUE(parsePlain(chapter("<p id=\"x\">a</p>")));
    EXPECT_EQ("0:0", addressPage(dir.file("chapter0.xhtml")));
    EXPECT_EQ("0:0", addressPage(dir.file("chapter0.xhtml") + "#x"));
}

// ---- tags ----

TEST_F(XHTMLParserTest, TagsMatchWhateverTheirCaseButNotWithAPrefix)
{
    ASSERT_TRUE(parsePlain(chapter("<P>x<Br/>y</P><h:h1 xmlns:h=\"http://www.w3.org/1999/xhtml\">z</h:h1>")));
    const std::vector<std::string> all = events();
    EXPECT_NE(std::find(all.begin(), all.end(), "begin 8"), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), "begin 31"), all.end());
    EXPECT_EQ((Texts{"xy", "z"}), paragraphTexts());
}

TEST_F(XHTMLParserTest, DebugModeTracesTheChapterAndItsTags)
{
    parser = std::make_unique<XHTMLParser>(reader.get(), true);
    ASSERT_TRUE(parsePlain(chapter("<p>x</p>")));
    EXPECT_EQ(1u, log.log().count("readFile : " + dir.file("chapter0.xhtml")));
    EXPECT_EQ(1u, log.log().count("start parse xhtml......"));
    EXPECT_EQ(1u, log.log().count("startElementHandler tag =>  p"));
    EXPECT_EQ(1u, log.log().count("endElementHandler tag =>  p"));
}

// ---- failures ----

// Nesting deeper than any book's cuts the chapter short there, like an XML
// error: what came before stays.
TEST_F(XHTMLParserTest, EndlesslyNestedTagsCutTheChapterShort)
{
    std::string body = "<p>before</p><div>";
    for (int depth = 0; depth < 50000; ++depth) {
        body += "<span class=\"s\"><b>";
    }
    body += "deep";
    for (int depth = 0; depth < 50000; ++depth) {
        body += "</b></span>";
    }
    body += "</div><p>after</p>";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(parsePlain(chapter(body, "<style>div span{color:#ff0000} span.s b{color:#00ff00}</style>")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const Texts texts = paragraphTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("before", texts.front());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "after"), texts.end());
    EXPECT_NE(std::string::npos, parser->getReadProblem().find("cut short")) << parser->getReadProblem();
}

TEST_F(XHTMLParserTest, ChapterWithoutBodyWritesNothing)
{
    ASSERT_TRUE(parsePlain("<html><head><title>only</title><style>p{color:red}</style></head></html>"));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ("", parser->getReadProblem());
}

TEST_F(XHTMLParserTest, MissingChapterLeavesAnEmptyBlockAndSaysSo)
{
    writeBook({{"OEBPS/Text/c1.xhtml", chapter("<p>a</p>")}});
    EXPECT_TRUE(parseEntry("Text/missing.xhtml"));
    EXPECT_EQ("unreadable chapter : Text/missing.xhtml", parser->getReadProblem());
    EXPECT_EQ(1u, log.log().count("unreadable chapter : Text/missing.xhtml"));
    EXPECT_TRUE(events().empty());

    // The next chapter reads cleanly again.
    EXPECT_TRUE(parseEntry("Text/c1.xhtml", 1));
    EXPECT_EQ("", parser->getReadProblem());
    EXPECT_EQ((Texts{"a"}), paragraphTexts(1));
}

TEST_F(XHTMLParserTest, MalformedChapterIsReadAgainAsHtmlToItsEnd)
{
    ASSERT_TRUE(parsePlain(chapter("<p>a</p><p>b</i><p>c</p>")));
    EXPECT_EQ("chapter read again as HTML after an XML error : " + dir.file("chapter0.xhtml"),
              parser->getReadProblem());
    // What came before the error is there once, and what came after it too.
    EXPECT_EQ((Texts{"a", "b", "c"}), paragraphTexts());
    EXPECT_EQ(1u, log.log().count("read again as HTML"));
}

// 中文 in GBK and in UTF-8.
const std::string GbkWords = "\xD6\xD0\xCE\xC4";
const std::string Words = "\xE4\xB8\xAD\xE6\x96\x87";

// A chapter in a character set the XML tokenizer lacks is read from its text
// converted to UTF-8: as XML when its declaration names the set, as HTML when
// it breaks the XML rules or names the set only in a <meta>, and when it
// names none and is not UTF-8, in the set its book's language suggests.
TEST_F(XHTMLParserTest, ChapterInAnotherCharacterSetIsReadInItsOwnSet)
{
    const std::string declared = "<?xml version=\"1.0\" encoding=\"gbk\"?>\n";
    const std::string html = "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : std::u16string(u"<html><body><p>\u4E2D\u6587</p></body></html>")) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    const struct {
        const char* name;
        std::string document;
        Texts texts;
    } cases[] = {
        {"declared", declared + html + "<body><p>" + GbkWords + "</p></body></html>", {Words}},
        {"declared, breaking the XML rules",
         declared + html + "<body><p>a</p><p>" + GbkWords + "</i><p>c</p></body></html>", {"a", Words, "c"}},
        {"named in a meta",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head><body><p>" +
             GbkWords + "<br>x</p></body></html>",
         {Words + "x"}},
        {"named nowhere, in a Chinese book", "<html><body><p>" + GbkWords + "</p></body></html>", {Words}},
        {"UTF-16 with its mark", utf16, {Words}},
        // UTF-8 with a stray byte stays UTF-8, the byte passed over.
        {"UTF-8 with a stray byte", "<html><body><p>" + Words + " caf\xE9</p></body></html>",
         {Words + " caf\xEF\xBF\xBD"}},
    };
    model->setLanguage("zh-CN");
    int block = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(parsePlain(c.document, block)) << c.name;
        EXPECT_EQ(c.texts, paragraphTexts(block++)) << c.name;
    }
}

// The converted text's offsets are not the file's: such a chapter notes no
// resume points, where the same chapter in UTF-8 does.
TEST_F(XHTMLParserTest, ChapterReadConvertedNotesNoResumePoints)
{
    std::string paragraphs;
    std::string gbkParagraphs;
    while (paragraphs.size() < 64 * 1024) {
        paragraphs += "<p>" + Words + " a</p>\n";
        gbkParagraphs += "<p>" + GbkWords + " a</p>\n";
    }
    const std::string html = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>";
    std::vector<ResumePoint> points;
    ASSERT_TRUE(parsePlain("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + html + paragraphs + "</body></html>", 0));
    ASSERT_TRUE(parser->takeResumePoints(points));
    EXPECT_FALSE(points.empty());
    ASSERT_TRUE(parsePlain("<?xml version=\"1.0\" encoding=\"gbk\"?>" + html + gbkParagraphs + "</body></html>", 1));
    EXPECT_EQ(paragraphTexts(0), paragraphTexts(1));
    points.clear();
    EXPECT_TRUE(!parser->takeResumePoints(points) || points.empty());
}

// A chapter the HTML parser reads notes resume points only at the cuts
// between the pieces of that read where nothing but plain containers is open
// around a paragraph's start, each telling the paragraph it begins.
TEST_F(XHTMLParserTest, HtmlChapterNotesResumePointsOnlyAtCutsWithPlainContainersOpen)
{
    const std::string head = "<!DOCTYPE html>\n<html><head><title>t</title></head>\n";
    std::string blocks;
    while (blocks.size() < 300 * 1024) {
        blocks += "<p class=\"x\">a&nbsp;b<br>c <i>d</i></p>\n<div><span>e</span></div>\n";
    }
    const std::string svg = "<p><svg><path/><text>s</text></svg></p>\n";
    const std::string end = "</body></html>\n";
    const struct {
        const char* name;
        std::string document;
        std::size_t openTags;   // elements open at each point
        const char* after;      // text every point comes after; null: no point
    } cases[] = {
        {"blocks in the body", head + "<body>" + blocks + end, 0, "<body>"},
        {"blocks in a div", head + "<body><div class=\"w\">" + blocks + end, 1, "<body>"},
        {"an SVG among the blocks", head + "<body>" + blocks + svg + blocks + end, 0, "<svg>"},
        {"quirks mode", "<html><body>" + blocks + end, 0, nullptr},
        {"a table open", head + "<body><table><tr><td>" + blocks + end, 0, nullptr},
        {"a list open", head + "<body><ul><li>" + blocks + end, 0, nullptr},
        {"a formatting element pending", head + "<body><p><a id=\"x\"/>y</p>" + blocks + end, 0, nullptr},
    };
    int block = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(parsePlain(c.document, block)) << c.name;
        const std::string file = dir.file("chapter" + std::to_string(block) + ".xhtml");
        ASSERT_EQ("chapter read again as HTML after an XML error : " + file, parser->getReadProblem()) << c.name;
        std::vector<ResumePoint> points;
        const bool taken = parser->takeResumePoints(points);
        if (c.after == nullptr) {
            EXPECT_TRUE(!taken || points.empty()) << c.name;
            ++block;
            continue;
        }
        ASSERT_TRUE(taken) << c.name;
        ASSERT_FALSE(points.empty()) << c.name;
        const std::vector<std::size_t> cuts = HtmlTreeReader::pieceStarts(c.document);
        const Texts texts = paragraphTexts(block++);
        for (const ResumePoint& point : points) {
            EXPECT_TRUE(point.html) << c.name;
            EXPECT_NE(cuts.end(), std::find(cuts.begin(), cuts.end(), point.offset)) << c.name;
            EXPECT_GT(point.offset, c.document.find(c.after)) << c.name;
            EXPECT_EQ(c.document.find("<body>") + 6, point.bodyEnd) << c.name;
            EXPECT_EQ(c.openTags, point.openTags.size()) << c.name;
            // The paragraph the point's element begins holds its text.
            ASSERT_LT(static_cast<std::size_t>(point.paragraph), texts.size()) << c.name;
            const char first = c.document.compare(point.offset, 3, "<p ") == 0 ? 'a' : 'e';
            EXPECT_EQ(first, texts[static_cast<std::size_t>(point.paragraph)].front()) << c.name;
        }
    }
}

class CancelAction : public XHTMLTextModeTagAction {
public:
    explicit CancelAction(BookModel& model) : model(model) {}
    void doAtStart(XHTMLParser&, const char**) override { model.setOver(true); }

private:
    BookModel& model;
};

TEST_F(XHTMLParserTest, CancellationStopsTheChapterAtTheNextEvent)
{
    parser->addAction("stop", std::make_unique<CancelAction>(*model));
    std::string body = "<p>a</p><stop/>";
    for (int i = 0; i < 2000; ++i) {
        body += "<p>later</p>";
    }
    ASSERT_TRUE(parsePlain(chapter(body)));
    EXPECT_TRUE(parser->isInterrupted());
    EXPECT_EQ((Texts{"a"}), paragraphTexts());
    EXPECT_EQ("", parser->getReadProblem());
}

} // namespace
