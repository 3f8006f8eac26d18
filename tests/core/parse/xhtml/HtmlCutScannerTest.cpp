// The scan for cuts in a long HTML chapter reads ahead only as far as the
// next cut asked for, and may begin at a cut.
#include "core/parse/xhtml/HtmlCutScanner.h"

#include "core/parse/xhtml/HtmlTreeReader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Paragraphs in a body, inside the containers "open" begins: room for the
// number of cuts asked for.
std::string paragraphs(std::size_t cuts, const std::string& open = "")
{
    std::string document = "<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body>" + open + "\n";
    while (document.size() < (cuts + 1) * HtmlTreeReader::PieceBytes + HtmlTreeReader::PieceBytes / 2) {
        document += "<p>line</p>\n";
    }
    return document + "</body></html>\n";
}

// The bytes after the first cut are read once the second is asked for: made
// spans by then, they hold no block to cut before.
TEST(HtmlCutScannerTest, ReadsOnToTheNextCutOnlyWhenAsked)
{
    std::string document = paragraphs(2);
    ASSERT_EQ(2u, HtmlTreeReader::pieceStarts(document).size());
    HtmlCutScanner scanner(document);
    const std::size_t first = scanner.next();
    ASSERT_NE(std::string::npos, first);
    for (std::size_t at = document.find("p>", first + 2); at != std::string::npos; at = document.find("p>", at)) {
        document[at] = 'i';
    }
    EXPECT_EQ(std::string::npos, scanner.next());
    EXPECT_EQ(std::string::npos, scanner.next());
}

// Every piece, the first as well, ends at the first block PieceBytes on: the
// first page waits for a short piece only.
TEST(HtmlCutScannerTest, EveryPieceHoldsPieceBytes)
{
    const std::string document = paragraphs(2);
    HtmlCutScanner scanner(document);
    const std::size_t first = scanner.next();
    EXPECT_EQ(document.find("<p>", HtmlTreeReader::PieceBytes), first);
    EXPECT_EQ(document.find("<p>", first + HtmlTreeReader::PieceBytes), scanner.next());
}

// Begun at a cut with the elements open there, the scan gives the cuts the
// whole document's scan gives after it.
TEST(HtmlCutScannerTest, AScanFromACutGivesTheCutsAfterIt)
{
    const std::string document = paragraphs(4, "<div class=\"w\"><ul><li>");
    const std::vector<std::size_t> starts = HtmlTreeReader::pieceStarts(document);
    ASSERT_EQ(4u, starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        ASSERT_TRUE(HtmlCutScanner::mayCutAt(document, starts[k])) << k;
        HtmlCutScanner scanner(document, starts[k], {"div", "ul", "li"});
        std::vector<std::size_t> after;
        for (std::size_t start = scanner.next(); start != std::string::npos; start = scanner.next()) {
            after.push_back(start);
        }
        EXPECT_EQ(std::vector<std::size_t>(starts.begin() + static_cast<std::ptrdiff_t>(k) + 1, starts.end()), after)
            << k;
    }
}

// No cut lies where no block begins, nor before a start tag no piece may
// hold or that rules cuts out.
TEST(HtmlCutScannerTest, MayCutOnlyAtABlockWithNothingAfterItThatRulesCutsOut)
{
    const std::string head = "<!DOCTYPE html><html><head></head><body>";
    const struct {
        std::string document;
        bool cut;
    } cases[] = {
        {head + "<p>a</p><div>b</div></body></html>", true},
        {head + "<span>a</span><p>b</p></body></html>", false},
        {head + "</p><p>b</p></body></html>", false},
        {head + "<p>a</p><svg></svg></body></html>", false},
        {head + "<p>a</p><math></math></body></html>", false},
        {head + "<p>a</p><template></template></body></html>", false},
        {head + "<p>a</p><body class=\"late\"></body></html>", false},
        {head + "<p>a</p><frameset></frameset></body></html>", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.cut, HtmlCutScanner::mayCutAt(c.document, head.size())) << c.document;
    }
}

}  // namespace
