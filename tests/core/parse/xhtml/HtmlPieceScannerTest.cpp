// The scan for cuts in a long HTML chapter reads ahead only as far as the
// next cut asked for, and lets the first piece be short.
#include "core/parse/xhtml/HtmlPieceScanner.h"

#include "core/parse/xhtml/HtmlTreeReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Some 200 KiB of paragraphs in a body: room for two cuts.
std::string paragraphs()
{
    std::string document = "<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body>\n";
    while (document.size() < 200 * 1024) {
        document += "<p>line</p>\n";
    }
    return document + "</body></html>\n";
}

// The bytes after the first cut are read once the second is asked for: made
// spans by then, they hold no block to cut before.
TEST(HtmlPieceScannerTest, ReadsOnToTheNextCutOnlyWhenAsked)
{
    std::string document = paragraphs();
    ASSERT_EQ(2u, HtmlTreeReader::pieceStarts(document).size());
    HtmlPieceScanner scanner(document);
    const std::size_t first = scanner.next();
    ASSERT_NE(std::string::npos, first);
    for (std::size_t at = document.find("p>", first + 2); at != std::string::npos; at = document.find("p>", at)) {
        document[at] = 'i';
    }
    EXPECT_EQ(std::string::npos, scanner.next());
    EXPECT_EQ(std::string::npos, scanner.next());
}

// The first page waits for the first piece only.
TEST(HtmlPieceScannerTest, FirstPieceIsShorterThanTheRest)
{
    const std::string document = paragraphs();
    HtmlPieceScanner scanner(document);
    const std::size_t first = scanner.next();
    EXPECT_EQ(document.find("<p>", HtmlTreeReader::FirstPieceBytes), first);
    EXPECT_EQ(document.find("<p>", first + HtmlTreeReader::PieceBytes), scanner.next());
}

}  // namespace
