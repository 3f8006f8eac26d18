// A list item or a table row is recorded before it is written; a hostile one
// must not be recorded whole. Past the bound an item is written in parts,
// numbered once, and a row's further cells become plain paragraphs; no text is
// lost either way.
#include "core/parse/xhtml/HtmlCaptureState.h"
#include "tests/core/parse/xhtml/XHTMLChapterFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class CaptureBoundTest : public XHTMLChapterFixture {
protected:
    // Paragraphs whose paragraph style (their first style entry) holds text.
    int paragraphsWith(const std::string& text) const
    {
        int count = 0;
        bool first = false;
        for (const std::string& event : events()) {
            if (event.rfind("paragraph ", 0) == 0) {
                first = true;
            } else if (first && event.rfind("style ", 0) == 0) {
                first = false;
                count += event.find(text) != std::string::npos ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(CaptureBoundTest, LongItemIsWrittenInPartsNumberedOnce)
{
    // Every paragraph records a start, a run and an end: several parts.
    const int count = static_cast<int>(HtmlCaptureState::MaxRecordedEvents);
    std::string item;
    Texts expected;
    for (int i = 0; i < count; ++i) {
        item += "<p>p" + std::to_string(i) + "</p>";
        expected.push_back("p" + std::to_string(i));
    }
    expected.push_back("next");
    ASSERT_TRUE(parsePlain(chapter("<ol><li>" + item + "</li><li>next</li></ol>")));
    EXPECT_EQ(expected, paragraphTexts());
    // The long item's first part and the next item carry a marker and numbers 1 and 2.
    EXPECT_EQ(2, paragraphsWith("5=5 "));
    EXPECT_NE(std::string::npos, paragraphStyle(0).find("6=1 "));
    EXPECT_NE(std::string::npos, paragraphStyle(count).find("6=2 "));
    EXPECT_EQ(count + 1, paragraphsWith("106=2.0em"));
}

TEST_F(CaptureBoundTest, CellsBeyondTheBoundOfARowBecomePlainParagraphs)
{
    const std::size_t cells = HtmlCaptureState::MaxRowCells + 3;
    std::string row;
    for (std::size_t i = 0; i < cells; ++i) {
        row += "<td>[" + std::to_string(i) + "]</td>";
    }
    ASSERT_TRUE(parsePlain(chapter("<table><tr>" + row + "</tr></table><p>after</p>")));

    const Texts texts = paragraphTexts();
    std::string all;
    for (const std::string& text : texts) {
        all += text;
    }
    for (std::size_t i = 0; i < cells; ++i) {
        const std::string cell = "[" + std::to_string(i) + "]";
        const std::size_t at = all.find(cell);
        EXPECT_NE(std::string::npos, at) << cell;
        EXPECT_EQ(std::string::npos, all.find(cell, at + 1)) << cell;
    }
    EXPECT_EQ("after", texts.back());
    long laidOut = 0;
    for (int n = 0; n < static_cast<int>(texts.size()); ++n) {
        const Texts entries = paragraph(n);
        laidOut += std::count(entries.begin(), entries.end(), "begin 83");
    }
    EXPECT_EQ(static_cast<long>(HtmlCaptureState::MaxRowCells), laidOut);
}

TEST_F(CaptureBoundTest, LongCellGoesOnAsPlainParagraphs)
{
    const int count = static_cast<int>(HtmlCaptureState::MaxRecordedEvents);
    std::string cell;
    for (int i = 0; i < count; ++i) {
        cell += "<p>[q" + std::to_string(i) + "]</p>";
    }
    ASSERT_TRUE(parsePlain(chapter("<table><tr><td>" + cell + "</td><td>second</td></tr></table>")));
    std::string all;
    for (const std::string& text : paragraphTexts()) {
        all += text;
    }
    for (int i = 0; i < count; i += 97) {
        EXPECT_NE(std::string::npos, all.find("[q" + std::to_string(i) + "]")) << i;
    }
    EXPECT_NE(std::string::npos, all.find("[q" + std::to_string(count - 1) + "]"));
    EXPECT_NE(std::string::npos, all.find("second"));
}

} // namespace
