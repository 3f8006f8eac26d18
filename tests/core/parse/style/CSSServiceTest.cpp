/*
 * Checks how image urls in style sheets become paths of book files, and which link elements name a
 * sheet. The parameterized tests run once for each character that can part an archive's path from
 * an entry's name, with expected paths built by the same file manager. Parsing fills a map from
 * selector to style and returns the styles, or null when there is nothing to parse. Separate tests
 * cover a sheet on disk and the link attributes.
 */
#include "core/parse/style/CSSService.h"

#include "core/foundation/zip/ZipEntryCache.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CSSServiceTest : public ::testing::TestWithParam<char> {
protected:
    CSSServiceTest()
    {
        book = ZipFixture::epub()
                   .deflated("OEBPS/Styles/a.css",
                             "body { background-image: url(../Images/bg.png) }\n"
                             ".note { background-image: url('note%20bg.png'); color: red }\n"
                             "h1, h2 { font-weight: bold; background-image: url(\"../Images/h.png\") }\n"
                             "p { color: blue }\n")
                   .deflated("root.css", ".a { background-image: url(img/x.png) }\n"
                                         ".b { background-image: url(../../x.png) }\n")
                   .deflated("OEBPS/Styles/refused.css",
                             ".abs { background-image: url(/etc/x.png) }\n"
                             ".delimiter { background-image: url(../other.epub" +
                                 encodedDelimiter() +
                                 "x.png) }\n"
                                 ".nul { background-image: url(x.png%00.jpg) }\n"
                                 ".back { background-image: url(..%5C..%5Cx.png) }\n"
                                 ".none { background-image: none }\n")
                   .writeTo(dir.file("book.epub"));
    }

    ~CSSServiceTest() override { ZipEntryCache::deleteZipEntryCache(book); }

    // The delimiter in percent-encoded form, so that it shows up in the url of refused.css only
    // after decoding: with ':' the url reads "../other.epub:x.png", which would otherwise look
    // like an entry of another archive.
    std::string encodedDelimiter() const { return GetParam() == ':' ? "%3A" : "%3F"; }
    std::string entry(const std::string& name) const { return manager.entryPath(book, name); }

    TestFSManager manager{GetParam()};
    TempDir dir;
    std::string book;
    CSSService service;
};

TEST_P(CSSServiceTest, ResolvesImagesAgainstTheSheetsFolder)
{
    StyleSheetParser::StyleMap map;
    const auto styles = service.parseFile(entry("OEBPS/Styles/a.css"), map);
    ASSERT_NE(nullptr, styles);
    // Five selectors but four styles, since h1 and h2 come from one rule.
    ASSERT_EQ(4u, styles->size());
    EXPECT_EQ(entry("OEBPS/Images/bg.png"), map.at("body")->backgroundImage);
    // The url is percent-decoded before it is joined to the folder, so "note%20bg.png" names a
    // file with a space.
    EXPECT_EQ(entry("OEBPS/Styles/note bg.png"), map.at(".note")->backgroundImage);
    EXPECT_EQ("", map.at("p")->backgroundImage);
}

// Both selectors lead to the same style object, so going through the map by selector would meet it
// twice. Resolving "../Images/h.png" must happen a single time, as its result is no longer
// relative to the sheet.
TEST_P(CSSServiceTest, SharedStyleIsResolvedOnce)
{
    StyleSheetParser::StyleMap map;
    const auto styles = service.parseFile(entry("OEBPS/Styles/a.css"), map);
    ASSERT_NE(nullptr, styles);
    ASSERT_EQ(map.at("h1"), map.at("h2"));
    EXPECT_EQ(entry("OEBPS/Images/h.png"), map.at("h1")->backgroundImage);
}

TEST_P(CSSServiceTest, SheetAtTheArchiveRootResolvesAgainstTheRoot)
{
    StyleSheetParser::StyleMap map;
    const auto styles = service.parseFile(entry("root.css"), map);
    ASSERT_NE(nullptr, styles);
    EXPECT_EQ(entry("img/x.png"), map.at(".a")->backgroundImage);
    // Steps above the archive's root are dropped: "../../x.png" from a sheet at the root ends as
    // "x.png" there.
    EXPECT_EQ(entry("x.png"), map.at(".b")->backgroundImage);
}

// The refused urls are an absolute path, one holding the delimiter, one with an encoded zero byte
// and one with encoded backslashes; "none" is a keyword and names no image. The rules themselves
// stay: each selector must be in the map, with an empty image.
TEST_P(CSSServiceTest, ImagesThatCannotNameABookFileAreDropped)
{
    StyleSheetParser::StyleMap map;
    const auto styles = service.parseFile(entry("OEBPS/Styles/refused.css"), map);
    ASSERT_NE(nullptr, styles);
    for (const char* selector : {".abs", ".delimiter", ".nul", ".back", ".none"}) {
        EXPECT_EQ("", map.at(selector)->backgroundImage) << selector;
    }
}

TEST_P(CSSServiceTest, UnopenableSheetGivesNullAndLeavesTheMap)
{
    StyleSheetParser::StyleMap map;
    // A style on the stack can stand in the map because the map holds plain pointers. It lets the
    // test see that a failed parse neither removes nor replaces what was there.
    TextStyle earlier;
    map.emplace("p", &earlier);
    // Three ways to fail: an entry missing from a real archive, a missing archive, and a folder in
    // place of a file.
    EXPECT_EQ(nullptr, service.parseFile(entry("OEBPS/Styles/missing.css"), map));
    EXPECT_EQ(nullptr, service.parseFile(manager.entryPath(dir.file("missing.epub"), "a.css"), map));
    EXPECT_EQ(nullptr, service.parseFile(dir.path(), map));
    ASSERT_EQ(1u, map.size());
    EXPECT_EQ(&earlier, map.at("p"));
}

TEST_P(CSSServiceTest, StyleTextResolvesAgainstTheGivenFolder)
{
    StyleSheetParser::StyleMap map;
    // The folder is passed with its closing slash, and "../Images/s.png" climbs out of OEBPS/Text/
    // from there.
    const auto styles = service.parseString("div { background-image: url(../Images/s.png) }",
                                            entry("OEBPS/Text/"), map);
    ASSERT_NE(nullptr, styles);
    EXPECT_EQ(entry("OEBPS/Images/s.png"), map.at("div")->backgroundImage);
    EXPECT_EQ(nullptr, service.parseString("", entry("OEBPS/Text/"), map));
}

INSTANTIATE_TEST_SUITE_P(Delimiters, CSSServiceTest, ::testing::Values(':', '?'),
                         [](const ::testing::TestParamInfo<char>& info) {
                             // Test names may not hold punctuation such as ':' or '?', so each
                             // delimiter is spelled out.
                             return info.param == ':' ? std::string("Colon") : std::string("QuestionMark");
                         });

TEST(CSSServicePlainFileTest, SheetOutsideAnArchiveResolvesAgainstItsFolder)
{
    TempDir dir;
    const std::string sheet = dir.write("css/a.css", "p { background-image: url(../img/a.png) }");
    StyleSheetParser::StyleMap map;
    const auto styles = CSSService().parseFile(sheet, map);
    ASSERT_NE(nullptr, styles);
    EXPECT_EQ(dir.file("img/a.png"), map.at("p")->backgroundImage);
}

TEST(CSSServiceLinkTest, OnlyStyleSheetLinksNameASheet)
{
    // The attributes alternate between name and value, in any order. An empty path means that the
    // link is not taken as a style sheet.
    struct Case {
        std::vector<const char*> attributes;
        std::string path;
    };
    // Letter case in rel and type does not matter, but both must fit, and a missing type is
    // refused. A list such as "screen, print" is accepted although print alone is not.
    const std::vector<Case> cases = {
        {{"rel", "StyleSheet", "type", "TEXT/CSS", "href", "../Styles/a%20b.css"}, "book/Styles/a b.css"},
        {{"href", "a.css", "type", "text/css", "rel", "stylesheet"}, "book/Text/a.css"},
        {{"rel", "alternate stylesheet", "type", "text/css", "href", "a.css"}, ""},
        {{"rel", "stylesheet", "type", "text/plain", "href", "a.css"}, ""},
        {{"rel", "stylesheet", "href", "a.css"}, ""},
        {{"rel", "stylesheet", "type", "text/css"}, ""},
        {{"rel", "stylesheet", "type", "text/css", "href", "/etc/a.css"}, ""},
        // A sheet for print, or for a device's own media, is not the page's.
        {{"rel", "stylesheet", "media", "print", "type", "text/css", "href", "p.css"}, ""},
        {{"rel", "stylesheet", "media", "amzn-kf8", "type", "text/css", "href", "k.css"}, ""},
        {{"rel", "stylesheet", "media", "screen, print", "type", "text/css", "href", "s.css"}, "book/Text/s.css"},
        {{"rel", "stylesheet", "media", "all", "type", "text/css", "href", "s.css"}, "book/Text/s.css"},
    };
    // Taken by value, because the cases are const and each list needs a closing null pointer to
    // mark its end.
    for (Case test : cases) {
        test.attributes.push_back(nullptr);
        EXPECT_EQ(test.path, CSSService::linkedSheetPath(test.attributes.data(), "book/Text/")) << test.path;
    }
}

} // namespace
