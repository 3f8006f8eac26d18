#include "tests/core/parse/xhtml/XHTMLChapterFixture.h"

#include "core/parse/xhtml/XHTMLTagFontAction.h"
#include "core/parse/xhtml/XHTMLTagRpAction.h"
#include "core/parse/xhtml/XHTMLTagRtAction.h"
#include "core/parse/xhtml/XHTMLTagRubyAction.h"

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class XHTMLTagActionsTest : public XHTMLChapterFixture {
protected:
    // The style entry that follows "begin <kind>" in the block.
    std::string styleAfter(const std::string& begin, int block = 0) const
    {
        const std::vector<std::string> all = events(block);
        for (std::size_t i = 0; i + 1 < all.size(); ++i) {
            if (all[i] == begin && all[i + 1].rfind("style ", 0) == 0) {
                return all[i + 1];
            }
        }
        return "none";
    }
};

TEST_F(XHTMLTagActionsTest, HeadingsAreBoldParagraphsOfFixedSizes)
{
    ASSERT_TRUE(parsePlain(chapter("<h1>1</h1><h2 style=\"font-size:3em\">2</h2><h3>3</h3><h4>4</h4>"
                                   "<h5>5</h5><h6>6</h6>")));
    const Texts expected = {
        "style {1=2 110=2.0em}", "style {1=2 110=1.8em}", "style {1=2 110=1.6em}",
        "style {1=2 110=1.4em}", "style {1=2 110=1.2em}", "style {1=2 110=1.0em}",
    };
    for (int level = 0; level < 6; ++level) {
        EXPECT_EQ("begin " + std::to_string(31 + level), paragraph(level).at(0));
        EXPECT_EQ(expected[level], paragraphStyle(level));
    }
}

TEST_F(XHTMLTagActionsTest, HeadingInsideAListItemStaysInItsPlace)
{
    ASSERT_TRUE(parsePlain(chapter("<ul><li>a<h2>b</h2>c</li></ul>")));
    EXPECT_EQ((Texts{"a", "b", "c"}), paragraphTexts());
    const std::vector<std::string> heading = paragraph(1);
    ASSERT_GE(heading.size(), 2u);
    EXPECT_NE(std::string::npos, heading.at(1).find("1=2")) << heading.at(1);
    EXPECT_NE(std::string::npos, heading.at(1).find("110=1.8em")) << heading.at(1);
}

TEST_F(XHTMLTagActionsTest, RuleDefaultsAndItsColour)
{
    ASSERT_TRUE(parsePlain(chapter("<hr/><hr style=\"color:#ff0000;height:5px;border-top-width:3px\"/>")));
    EXPECT_EQ((Texts{"begin 75",
                     "style {52=grey 54=#000000 55=#000000 56=#000000 57=#000000 7=4 8=4 9=4 10=4 "
                     "110=2.0px 114=2.0px 115=1.0px 116=1.0px 117=1.0px 118=1.0px}"}),
              paragraph(0));
    EXPECT_EQ("style {51=#ff0000 52=#ff0000 54=#000000 55=#000000 56=#000000 57=#000000 7=4 8=4 9=4 10=4 "
              "110=5.0px 114=5.0px 115=1.0px 116=3.0px 117=1.0px 118=1.0px}",
              paragraphStyle(1));
}

TEST_F(XHTMLTagActionsTest, FontSizeAttributeTakesItsLeadingNumber)
{
    const struct {
        const char* size;
        double factor;
    } cases[] = {{"1", 0.7}, {"+1", 0.7}, {"3", 0.9}, {"5", 1.3}, {"7", 1.8}, {"-1", 1.0},
                 {"8", 1.0}, {"0", 1.0},  {"x", 1.0}, {"99999999999999999999", 1.0}};
    for (const auto& test : cases) {
        EXPECT_EQ(test.factor, XHTMLTagFontAction::sizeFactor(test.size)) << test.size;
    }

    ASSERT_TRUE(parsePlain(chapter("<p><font size=\"+1\" color=\"red\" face=\"Serif\">a</font>"
                                   "<font size=\"\" color=\"\">b</font></p>")));
    EXPECT_EQ("style {51=red 110=0.7em}", styleAfter("begin 21"));
    EXPECT_EQ((Texts{"ab"}), paragraphTexts());
}

TEST_F(XHTMLTagActionsTest, SupAndSubAreSmallAndKeepAStyledAlignment)
{
    ASSERT_TRUE(parsePlain(chapter("<p>x<sup>1</sup><sub>2</sub><sup style=\"vertical-align:sub\">3</sup></p>")));
    const std::vector<std::string> all = events();
    std::vector<std::string> runStyles;
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i] == "begin 19" || all[i] == "begin 20") {
            runStyles.push_back(all[i] + " " + all[i + 1]);
        }
    }
    EXPECT_EQ((Texts{"begin 19 style {4=3 110=0.7em}", "begin 20 style {4=2 110=0.7em}",
                     "begin 19 style {4=2 110=0.7em}"}),
              runStyles);
}

TEST_F(XHTMLTagActionsTest, InlineRunsNestAndInherit)
{
    ASSERT_TRUE(parsePlain(chapter("<p>a<b>b<i>c</i></b><em>d</em><strong>e</strong><span>f</span>"
                                   "<strike>g</strike><code>h</code><tt>i</tt><kbd>j</kbd></p>")));
    EXPECT_EQ((Texts{"begin 51", "style {110=1.0em}", "text \"a\"", "begin 28", "style {1=2 110=1.0em}",
                     "text \"b\"", "begin 27", "style {2=1 1=2 110=1.0em}", "text \"c\"", "end 27", "end 28",
                     "begin 17", "style {2=1 110=1.0em}", "text \"d\"", "end 17", "begin 18",
                     "style {1=2 110=1.0em}", "text \"e\"", "end 18", "begin 25", "style {110=1.0em}", "text \"f\"",
                     "end 25", "begin 16", "style {110=1.0em}", "text \"g\"", "end 16", "begin 21",
                     // Code, teletype and keyboard text is of no language: no hyphens.
                     "style {58=zxx 110=1.0em}", "text \"h\"", "end 21", "begin 21", "style {58=zxx 110=1.0em}",
                     "text \"i\"", "end 21", "begin 21", "style {58=zxx 110=1.0em}", "text \"j\"", "end 21"}),
              paragraph(0));
}

// A ruby's base stays in the line and its reading follows in brackets, never
// run into the base or the text after it; brackets of the book's own (rp)
// are kept alone.
TEST_F(XHTMLTagActionsTest, RubyReadingsFollowTheirBaseInBrackets)
{
    const std::string open = "\xEF\xBC\x88", close = "\xEF\xBC\x89";  // （ ）
    const struct {
        std::string body;
        Texts paragraphs;
    } cases[] = {
        {"<p>a<ruby>\xE6\xBC\xA2<rt>kan</rt></ruby>b</p>", {"a\xE6\xBC\xA2" + open + "kan" + close + "b"}},
        {"<p><ruby>x<rt>1</rt>y<rt>2</rt></ruby></p>", {"x" + open + "1" + close + "y" + open + "2" + close}},
        {"<p><ruby>x<rp>(</rp><rt>1</rt><rp>)</rp></ruby>z</p>", {"x(1)z"}},
        // A ruby with brackets of its own does not lend them to the next one.
        {"<p><ruby>x<rp>(</rp><rt>1</rt><rp>)</rp></ruby><ruby>y<rt>2</rt></ruby></p>",
         {"x(1)y" + open + "2" + close}},
        {"<ul><li><ruby>x<rt>1</rt></ruby></li></ul>", {"x" + open + "1" + close}},
    };
    expectParagraphTexts(cases);
}

TEST_F(XHTMLTagActionsTest, RubyFamilyWhenRegisteredMakesRunsOfKind53)
{
    parser->addAction("ruby", std::make_unique<XHTMLTagRubyAction>());
    parser->addAction("rt", std::make_unique<XHTMLTagRtAction>());
    parser->addAction("rp", std::make_unique<XHTMLTagRpAction>());
    ASSERT_TRUE(parsePlain(chapter("<p>a<ruby>b<rp>(</rp><rt>c</rt></ruby>d</p>"), 1));
    EXPECT_EQ((Texts{"begin 51", "style {110=1.0em}", "text \"a\"", "begin 53", "style {110=1.0em}", "text \"b\"",
                     "begin 53", "style {110=1.0em}", "text \"(\"", "end 53", "begin 53", "style {110=1.0em}",
                     "text \"c\"", "end 53", "end 53", "text \"d\""}),
              paragraph(0, 1));
}

TEST_F(XHTMLTagActionsTest, LineBreakIsAnEmptyRun)
{
    ASSERT_TRUE(parsePlain(chapter("<p>a<br/>b</p>")));
    EXPECT_EQ((Texts{"begin 51", "style {110=1.0em}", "text \"a\"", "begin 8", "style {110=1.0em}", "end 8",
                     "text \"b\""}),
              paragraph(0));
}

TEST_F(XHTMLTagActionsTest, BlockTagsAndPreformattedText)
{
    ASSERT_TRUE(parsePlain(chapter("<blockquote>q</blockquote><figcaption>f</figcaption><div>d</div>"
                                   "<pre> a  b\n</pre>")));
    EXPECT_EQ("begin 54", paragraph(0).at(0));
    EXPECT_EQ("begin 51", paragraph(1).at(0));
    EXPECT_EQ("begin 51", paragraph(2).at(0));
    EXPECT_EQ("begin 9", paragraph(3).at(0));
    EXPECT_EQ((Texts{"q", "f", "d", " a  b\n"}), paragraphTexts());
}

// Terms and definitions, and the text in and after the other blocks that
// have no paragraph of their own (section, header, center...), each start a
// line of the paragraph around them, so its paragraphs keep their numbers.
TEST_F(XHTMLTagActionsTest, BlocksWithoutParagraphsStartLines)
{
    const struct {
        std::string body;
        Texts paragraphs;
    } cases[] = {
        {"<dl><dt>term</dt><dd>said</dd><dt>next</dt><dd>more</dd></dl><p>after</p>",
         {"term\nsaid\nnext\nmore", "after"}},
        {"<p>before</p><dl>\n <dt>term </dt>\n <dd>said</dd>\n</dl>", {"before", "term \nsaid"}},
        // A definition that is a paragraph of its own needs no line break.
        {"<dl><dt>term</dt><dd><p>para</p></dd></dl>", {"term", "para"}},
        {"<ul><li><dl><dt>a</dt><dd>b</dd></dl></li></ul>", {"a\nb"}},
        {"<section>one</section>\n<section>two</section>", {"one\ntwo"}},
        {"<center>Chapter 1</center><center>* * *</center><p>text</p>", {"Chapter 1\n* * *", "text"}},
        {"<article>a<section>b</section>c</article>", {"a\nb\nc"}},
        {"<header>  title  </header>\n  <p>x</p><footer>end</footer>", {"title ", "x", "end"}},
        {"<section><p>para</p></section><section><p>next</p></section>", {"para", "next"}},
        {"<p>a <figure>b</figure> c</p>", {"a \nb\nc"}},
    };
    expectParagraphTexts(cases, true);
}

// What a browser never shows stays out of the pages: scripts, templates, and
// elements hidden by their attribute or their style, with all they hold.
TEST_F(XHTMLTagActionsTest, WhatBrowsersNeverShowIsLeftOut)
{
    const struct {
        std::string body;
        Texts paragraphs;
    } cases[] = {
        {"<p>a</p><script type=\"text/javascript\">var x = 1;</script><p>b</p>", {"a", "b"}},
        {"<p>toc</p><nav id=\"landmarks\" hidden=\"\"><ol><li><a href=\"c.xhtml\">Start</a></li></ol></nav>"
         "<p>b</p>",
         {"toc", "b"}},
        {"<p>a <span style=\"color:red; display : none !important\">gone</span>b</p>", {"a b"}},
        {"<div hidden=\"hidden\"><p>x <b>y</b></p><div><p>z</p></div></div><p>kept</p>", {"kept"}},
        {"<template><p>t</p></template><p>z</p>", {"z"}},
        {"<p style=\"display:none\">gone</p><p style=\"display: block\">shown</p>", {"shown"}},
        // Read again as HTML: the script breaks the XML rules, the hidden p ends at the next one.
        {"<p>a<script>if (a < b) {}</script></p><p hidden>b<p>c", {"a", "c"}},
    };
    expectParagraphTexts(cases, true);
}

// A sheet's display:none hides what its selector matches, unless the element's
// own style says otherwise; a print sheet's rules hide nothing on the page.
TEST_F(XHTMLTagActionsTest, SheetsHideWhatTheirDisplayNoneRulesMatch)
{
    ASSERT_TRUE(parsePlain(
        "<html><head><style>.longdesc{display:none} div.related h3{display:none}"
        " @media print{.screen{color:red} .x{display:none}} p.y{display:inline}</style></head><body>"
        "<p>a</p><p class=\"longdesc\">gone</p><p class=\"x\">x shown</p>"
        "<div class=\"related\"><h3>h gone</h3><p>kept</p></div>"
        "<p class=\"longdesc\" style=\"display:block\">own style wins</p>"
        "<div class=\"longdesc\"><p class=\"y\">inside gone</p></div></body></html>",
        2));
    // The div begins a paragraph, empty as before any block that follows it at once.
    EXPECT_EQ((Texts{"a", "x shown", "", "kept", "own style wins"}), paragraphTexts(2));
}

// Text whose white-space keeps its line breaks (pre, pre-wrap, pre-line, its
// own or inherited) keeps them as line breaks of its paragraph; its spaces
// still collapse, and the newline that ends the paragraph adds no line.
TEST_F(XHTMLTagActionsTest, WhiteSpaceThatKeepsLineBreaksKeepsThem)
{
    const struct {
        std::string body;
        Texts paragraphs;
    } cases[] = {
        {"<div style=\"white-space:pre-line\">one\ntwo   three\n</div>", {"one\ntwo three"}},
        {"<div style=\"white-space: pre-wrap\"><p>x\n\ny</p></div>", {"x\n\ny"}},
        {"<p style=\"white-space:pre\">a\n<b>b\nc</b></p>", {"a\nb\nc"}},
        {"<div style=\"white-space:pre-line\"><span style=\"white-space:normal\">a\nb</span></div>", {"a b"}},
        {"<p>plain\ntext</p>", {"plain text"}},
    };
    expectParagraphTexts(cases, true);
    ASSERT_TRUE(parsePlain("<html><head><style>.poem{white-space:pre-line}</style></head><body>"
                           "<p class=\"poem\">Roses are red,\n  violets blue.</p></body></html>",
                           2));
    EXPECT_EQ(Texts{"Roses are red,\nviolets blue."}, paragraphLines(2));
}

// A block's base direction is what its dir attribute or its direction
// property says, inherited from <html> and <body> down; an inline style beats
// a sheet's rule, which beats the attribute; dir="auto" leaves it to the
// text, so the stored style has none.
TEST_F(XHTMLTagActionsTest, BlocksTakeTheDirectionTheirMarkupGives)
{
    const auto page = [](const std::string& html, const std::string& sheet, const std::string& body) {
        return "<html xmlns=\"http://www.w3.org/1999/xhtml\"" + html + "><head><style>" + sheet +
               "</style></head>" + body + "</html>";
    };
    // The direction item of a stored style: 1 left to right, 2 right to left.
    const auto directionOf = [](const std::string& style) {
        for (const char* item : {"13=1", "13=2"}) {
            if (style.find(std::string(" ") + item) != std::string::npos ||
                style.find(std::string("{") + item) != std::string::npos) {
                return std::string(item[3] == '1' ? "ltr" : "rtl");
            }
        }
        return std::string("none");
    };
    const struct {
        std::string xhtml;
        Texts directions;
    } cases[] = {
        {page("", "", "<body dir=\"rtl\"><p>a</p><p dir=\"ltr\">b</p><div dir=\"auto\"><p>c</p></div>"
                      "<p dir=\"LTR\">d</p><p dir=\"sideways\">e</p></body>"),
         {"rtl", "ltr", "none", "ltr", "rtl"}},
        {page("", "", "<body><p>a</p><p dir=\"auto\">b</p></body>"), {"none", "none"}},
        {page(" dir=\"rtl\"", "", "<body><div><p>a</p></div></body>"), {"rtl"}},
        {page("", "html{direction:rtl}", "<body><h1>a</h1></body>"), {"rtl"}},
        {page("", ".r{direction:rtl} .l{direction:ltr}",
              "<body><p class=\"r\">a</p><div class=\"l\"><p>b</p></div><p class=\"r\" dir=\"ltr\">c</p>"
              "<p class=\"r\" style=\"direction: ltr\">d</p><p dir=\"rtl\" style=\"direction:ltr\">e</p>"
              "<p class=\"l\" dir=\"rtl\">f</p></body>"),
         {"rtl", "ltr", "rtl", "ltr", "ltr", "ltr"}},
        {page("", "body{direction:rtl}", "<body dir=\"ltr\"><p>a</p></body>"), {"rtl"}},
    };
    int block = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.xhtml);
        startPass();
        ASSERT_TRUE(parsePlain(test.xhtml, block));
        // Those of the paragraphs with text: a div around a p adds an empty one.
        const Texts texts = paragraphTexts(block);
        Texts directions;
        for (std::size_t n = 0; n < texts.size(); ++n) {
            if (!texts[n].empty()) {
                directions.push_back(directionOf(paragraphStyle(static_cast<int>(n), block)));
            }
        }
        EXPECT_EQ(test.directions, directions);
        ++block;
    }
    // A table cell's style carries its own.
    startPass();
    ASSERT_TRUE(parsePlain(chapter("<table><tr><td dir=\"rtl\">2.1 a</td></tr></table>"), block));
    EXPECT_EQ("rtl", directionOf(styleAfter("begin 83", block)));
}

// A line break goes before the paragraph's next text or picture: one that
// ends its paragraph adds no empty line; one that begins it, or one of two in
// a row, still gives its empty line.
TEST_F(XHTMLTagActionsTest, LineBreaksComeBeforeWhatFollowsThemInTheirParagraph)
{
    const struct {
        std::string body;
        Texts paragraphs;
    } cases[] = {
        {"<p>one<br/></p><p>two<br/>\n</p>", {"one", "two"}},
        {"<p>a<br/>b<br/><br/>c<br/><br/></p>", {"a\nb\n\nc"}},
        {"<p><br/>a</p>", {"\na"}},
        {"<p>a<br/>  <b>b</b></p>", {"a\nb"}},
        {"<ul><li>a<br/></li><li>b</li></ul>", {"a", "b"}},
    };
    expectParagraphTexts(cases, true);
    // Before a picture.
    writeBook({{"OEBPS/c.xhtml", chapter("<p>a<br/><img src=\"p.png\"/></p>")}, {"OEBPS/p.png", "x"}});
    startPass();
    ASSERT_TRUE(parseEntry("c.xhtml", Blocks - 1));
    EXPECT_EQ(Texts{"a\n[image]"}, paragraphLines(Blocks - 1));
}

TEST_F(XHTMLTagActionsTest, BodyStyleBecomesThePageStyle)
{
    ASSERT_TRUE(parsePlain(
        "<html><head><style>body{color:#123456;text-align:center}</style></head><body><p>x</p></body></html>", 2));
    const TextStyle& page = *model->getPageStyleMap()->at(2);
    EXPECT_EQ("#123456", page.color);
    EXPECT_EQ(3, page.textAlignment);
    // A block whose body was not read has no style made for it.
    EXPECT_EQ(model->getPageStyleMap()->at(0), nullptr);
}

TEST_F(XHTMLTagActionsTest, LinkedSheetIsMatchedWithoutRegardToCase)
{
    cacheSheet(entryPath("OEBPS/Styles/a.css"), "p{color:#00ff00}");
    const std::string attached = "<link rel=\"StyleSheet\" type=\"TEXT/CSS\" href=\"../Styles/a.css\"/>";
    writeBook({{"OEBPS/Text/c1.xhtml", chapter("<p>x</p>", attached)},
               {"OEBPS/Text/c2.xhtml", chapter("<p>x</p>", "<link rel=\"stylesheet\" href=\"../Styles/a.css\"/>")},
               {"OEBPS/Text/c3.xhtml", chapter("<p>x</p>", "<link rel=\"stylesheet\" type=\"text/css\" "
                                                           "href=\"..%2FStyles%2Fa.css\"/>")},
               {"OEBPS/Text/c4.xhtml", chapter("<p>x</p>", "<link rel=\"stylesheet\" type=\"text/css\" "
                                                           "href=\"/OEBPS/Styles/a.css\"/>")}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml", 0));
    ASSERT_TRUE(parseEntry("Text/c2.xhtml", 1));
    ASSERT_TRUE(parseEntry("Text/c3.xhtml", 2));
    ASSERT_TRUE(parseEntry("Text/c4.xhtml", 3));
    EXPECT_EQ("style {51=#00ff00 110=1.0em}", paragraphStyle(0, 0));
    // No type: nothing attached.
    EXPECT_EQ("style {110=1.0em}", paragraphStyle(0, 1));
    // A percent-encoded path is decoded before it is resolved.
    EXPECT_EQ("style {51=#00ff00 110=1.0em}", paragraphStyle(0, 2));
    // A reference from the root of the file system is refused.
    EXPECT_EQ("style {110=1.0em}", paragraphStyle(0, 3));
}

TEST_F(XHTMLTagActionsTest, WithoutBlockDataThePaginatorSeesTheSameChapter)
{
    std::string body;
    for (int i = 0; i < 60; ++i) {
        body += "<p>paragraph " + std::to_string(i) + " <b>bold</b> text</p><hr/>";
    }
    ASSERT_TRUE(parsePlain(chapter(body), 0));
    const BookModel::PageMap saved = model->getBlockPageIndexMap()->at(0);
    startPass(false);
    ASSERT_TRUE(parsePlain(chapter(body), 1));
    const BookModel::PageMap& paginated = model->getBlockPageIndexMap()->at(1);
    ASSERT_EQ(saved.size(), paginated.size());
    EXPECT_GT(saved.size(), 2u);
    for (auto a = saved.begin(), b = paginated.begin(); a != saved.end(); ++a, ++b) {
        EXPECT_EQ(a->first, b->first);
        EXPECT_EQ(a->second.getParagraphIndex(), b->second.getParagraphIndex());
        EXPECT_EQ(a->second.getElementIndex(), b->second.getElementIndex());
    }
}

} // namespace
