/*
 * Checks where the paginator ends a row: which marks may hang past the edge, which move on, and
 * where a word breaks. Most cases go through rows(), which makes a new paginator with a page one
 * row high, feeds it the text and turns the recorded page starts back into bars in that text.
 * Others drive the service directly and compare page starts, element indexes or the host's count
 * of measured characters. The lists of no-head and no-tail characters and the Android width table
 * are static members of BookModel, so a test that changes them does so before the make() that
 * should see them.
 */
#include "tests/core/parse/page/PageServiceFixture.h"

#include "core/foundation/text/UnicodeUtil.h"
#include "tests/support/CapturingLogger.h"

#include <set>

namespace {

class LineFillingTest : public PageServiceFixture {
protected:
    // Fills one paragraph of the text into rows of the given width and shows
    // where rows begin with "|". The page holds one row, so every row start is
    // recorded as a page start.
    std::string rows(int width, const std::string& text) { return rows(width, std::vector<std::string>{text}); }

    // The same for texts with a styled run's start between each two, shown
    // as "/"; a row that begins at the run's start or at the text after it
    // shows "|/".
    std::string rows(int width, const std::vector<std::string>& texts)
    {
        config.readWidth = width;
        config.readHeight = 40;
        // A test calls rows() many times; page starts left from an earlier, longer text could
        // otherwise show up as bars in this one.
        pageMaps.clear();
        make();
        startBlock(0);
        paragraph(0);
        // Elements counted before the text belong to the paragraph's opening; taking them off
        // makes the recorded starts offsets into the text.
        const int first = service->getElementIndex();
        for (std::size_t k = 0; k < texts.size(); ++k) {
            if (k > 0) {
                service->startTextType(25);
                service->addStyle(nullptr);
            }
            service->addData(texts[k]);
        }

        std::set<int> starts;
        for (const auto& [page, start] : pageMaps[0]) {
            // Page 0 begins with the text and would put a bar in front of it, and the entry under
            // BlockTotalPageCount is no page start.
            if (page > 0 && page != PageService::BlockTotalPageCount) {
                EXPECT_EQ(0, start.getParagraphIndex());
                starts.insert(start.getElementIndex() - first);
            }
        }
        std::string shown;
        int index = 0;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const std::string& text = texts[k];
            if (k > 0) {
                // The run start, its style and the text's first character.
                shown += starts.count(index) + starts.count(index + 1) + starts.count(index + 2) != 0 ? "|/" : "/";
                // Starting a run and adding its style take one element each. A row start on
                // either, or on the first character behind them, has already been shown as "|/".
                index += 2;
            }
            for (std::size_t at = 0; at < text.size();) {
                // The first character of a later run is left out because its row start was shown
                // with the "/"; a second bar would follow otherwise.
                if (starts.count(index) != 0 && !(at == 0 && k > 0)) {
                    shown += '|';
                }
                const int length = UnicodeUtil::length(text.data() + at, static_cast<int>(text.size() - at), 1);
                shown.append(text, at, static_cast<std::size_t>(length));
                // Two counters run side by side: at moves in UTF-8 bytes, index in UTF-16 units
                // like the service's element index. "中" moves them by 3 and 1, "😀" by 4 and 2.
                index += UnicodeUtil::utf16Units(text.data() + at, length);
                at += static_cast<std::size_t>(length);
            }
        }
        if (starts.count(index) != 0) {
            shown += '|';  // a row opened after the text's last character
        }
        // If the two counts drifted apart, the bars above would stand at the wrong characters, so
        // this also guards the string returned.
        EXPECT_EQ(first + index, service->getElementIndex()) << "every UTF-16 unit is counted once";
        return shown;
    }
};

// One text, the row width to fill and the same text with its expected bars. A hyphen is not an
// element and never shows in rows, though it takes room: "abcde|fgh" at 70 means a first row of 5
// * 10 + 10 = 60.
struct RowCase {
    const char* rule;
    int width;
    const char* text;
    const char* rows;
};

// Widths: a Chinese character 23 (font 20 + word space 3), an ASCII letter 10,
// plus 3 for a Latin letter followed by a wide character.
const RowCase rowCases[] = {
    {"two Chinese characters fill 46", 46, "中文", "中文"},
    {"one pixel short", 45, "中文", "中|文"},
    {"word space once after b", 46, "ab中", "ab中"},
    {"word space once after b, short", 45, "ab中", "ab|中"},
    {"A: no-head comma stays", 92, "一二三四，五", "一二三四，|五"},
    {"A: comma and closing quote reach past one cell: the character before goes down with them", 92,
     "一二三四，”五", "一二三|四，”五"},
    {"A: a Latin comma stays", 70, "abcdefg,h", "abcdefg,|h"},
    {"A: two narrow marks stay within one cell", 70, "abcdefg..x", "abcdefg..|x"},
    {"A: three reach further: none hangs, the word before breaks where its dictionary allows", 70, "abcdefg...x",
     "abcde|fg...x"},
    {"B: opening bracket moves on", 92, "一二三（四五", "一二三|（四五"},
    {"B: two no-tail characters move on", 92, "一二《（四五", "一二|《（四五"},
    {"B: after a run longer than the window", 184, "一二三四五六七（八九", "一二三四五六七|（八九"},
    {"B: on a later row of the same text", 115, "一二三（四五六七八（九十一二三四（五", "一二三（四|五六七八|（九十一二|三四（五"},
    {"C1: an overflowing space stays", 70, "abcdefg hij", "abcdefg |hij"},
    {"C1: a full-width closing mark after an overflowing space hangs", 92, "一二三四 ）五", "一二三四 ）|五"},
    {"C1: full-width closing marks after an overflowing space that reach past one cell take the character "
     "before the space down",
     92, "一二三四 ）。五", "一二三|四 ）。|五"},
    {"A: full-width closing marks after a space that reach past one cell take the character before the space down",
     92, "一二三 ）。五", "一二|三 ）。|五"},
    {"C2: the text's last letter does not pass the row's edge: the word breaks", 70, "abcdefgh", "abcde|fgh"},
    {"C2: a last Chinese character moves", 69, "一二三四", "一二三|四"},
    {"C4: Latin after Chinese moves whole", 89, "一二三abcd", "一二三|abcd"},
    {"C5: break after the space", 70, "hello world", "hello |world"},
    {"C5: break after punctuation", 70, "abc,defgh", "abc,|defgh"},
    {"C7: a letter before a space does not pass the row's edge either", 70, "abcdefgh ij", "abcde|fgh ij"},
    {"C7: nor one before Chinese", 70, "abcdefgh中文字", "abcde|fgh中|文字"},
    {"C7: nor the last letter", 70, "abcdefghi", "abcde|fghi"},
    {"C7: the last letters do not pass the row's edge: the word breaks at a point of its dictionary", 70,
     "abcdefghij", "abcde|fghij"},
    {"C7: a word breaks at the last point its dictionary allows", 100, "the hyphenation", "the hy|phenation"},
    {"C7: a word with no point on the row moves whole", 70, "ab players", "ab |players"},
    {"C7: a word of any alphabet breaks as a Latin one", 100, "функция", "функ|ция"},
    {"C7: nor its last letter", 100, "функци", "функ|ци"},
    {"C7: a long word's tail", 100, "abcdefghijklmnopqrstuvwxyzABCD", "abcdefghi|jklmnopqr|stuvwxyz|ABCD"},
    // A dotless i is a quarter cell, the hyphen half a cell.
    {"C7: the hyphen does not pass the row's edge in place of a narrower letter", 100, "ıııııııııııııııııııııııı",
     "ıııııııııııııııııı|ıııııı"},
    // An Arabic letter is measured in its form in the word (the host's 20
    // too); its marks and the alef of lam-alef take no room.
    {"Arabic marks take no room", 100, "\u0628\u064E\u0628\u064E \u0628\u064E\u0628\u064E \u0628\u064E",
     "\u0628\u064E\u0628\u064E \u0628\u064E\u0628\u064E |\u0628\u064E"},
    {"nor does the alef of lam-alef", 100, "\u0644\u0627 \u0644\u0627 \u0644\u0627 \u0644\u0627",
     "\u0644\u0627 \u0644\u0627 \u0644\u0627 |\u0644\u0627"},
    {"progress: a row narrower than a character", 5, "abcd中文字", "a|b|c|d|中|文|字|"},
    {"progress: a run of no-tail characters", 46, "（（（（（", "（|（|（|（（"},
    {"progress: a no-tail character before a line feed", 5, "（\nab", "（|\n|a|b|"},
};

// The widths are chosen to sit on an edge. "一二三abcd" at 89 has room for 3 * 23 + 2 * 10, exactly
// two letters, yet the word moves whole. "the hyphenation" at 100 keeps "the hy" with its hyphen
// (70), since "the hyphen" with one needs 110. Two full stops after "abcdefg" at 70 hang by 20,
// one cell, and stay; three would hang by 30.
TEST_F(LineFillingTest, RowsFollowTheLineBreakingRules)
{
    for (const RowCase& row : rowCases) {
        EXPECT_EQ(row.rows, rows(row.width, row.text)) << row.rule;
    }
}

// A row does not know only the text being added: the break may lie in the run before. "to the ab"
// takes 90 and "c" fills the row of 100, so when "d" does not fit, the row has to end before "ab",
// two letters back across the run's start.
TEST_F(LineFillingTest, TheRulesSeeTheCharactersOfTheRowAcrossAStyleChange)
{
    const struct {
        const char* rule;
        int width;
        std::vector<std::string> texts;
        const char* rows;
    } cases[] = {
        {"a word after a space that ended the text before moves whole", 100, {"refer as ", "${USB}."},
         "refer as |/${USB}."},
        {"letters of the text before go down with the word they begin", 100, {"to the ab", "cdefgh"},
         "to the |ab/cdefgh"},
        {"a no-tail mark that ended the text before goes down", 100, {"abcdefghi(", "jk"}, "abcdefghi|(/jk"},
        {"a mark after the run's start hangs with the one before it", 70, {"abcde f.", "\"x"}, "abcde f./\"|x"},
        {"marks past the run's start that reach further take the word down", 70, {"abcde f..", "\"x"},
         "abcde |f../\"x"},
        {"marks after a space that reach further go down without it", 70, {"abcdef ...x"}, "abcdef |...x"},
        {"full-width closing marks after a space past the run's end take the run's last character down", 92,
         {"一二三四", " ）。五"}, "一二三|四/ ）。|五"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rows, rows(c.width, c.texts)) << c.rule;
    }
}

// The run's last letter cannot be settled until the text behind the run's end is known. "xx
// informat" takes 110 on a row of 100, and "xx infor" with its hyphen takes 90, so "m" opens the
// next page.
TEST_F(LineFillingTest, TextRightAfterARunEndSettlesTheBreakOfTheRunsLastLetter)
{
    // The run's text fills the row, its last letter does not fit; what
    // follows the run's end with no element between continues the run.
    const struct {
        const char* run;
        const char* after;
        // The third number in the brackets is the element index. "m" is at 12: two elements for
        // the paragraph's opening, two for the run's start and style, eight characters. In the
        // last case "mat" and "中文" take 30 + 3 + 2 * 23 = 79, and "字" at 17 no longer fits.
        const char* pages;
        const char* why;
    } cases[] = {
        {"xx informat", "ion x", "0:(0,0,0) 1:(0,0,12) n=2",
         "the word goes on: it breaks where its dictionary allows (infor-mation), as the engine breaks it"},
        {"xx strength", "s.", "0:(0,0,0) 1:(0,0,7) n=2",
         "a word its dictionary allows no break in on the row goes down whole, more letters than the rules' "
         "window holds"},
        {"xx informat", " more", "0:(0,0,0) 1:(0,0,12) n=2",
         "a space follows: t does not pass the row's edge, the word breaks where its dictionary allows"},
        {"xx informat", "中文字", "0:(0,0,0) 1:(0,0,12) 2:(0,0,17) n=3", "wide text follows: the same"},
    };
    config.readWidth = 100;
    config.readHeight = 40;
    for (const auto& c : cases) {
        pageMaps.clear();
        make();
        startBlock(0);
        paragraph(0);
        service->startTextType(25);
        service->addStyle(nullptr);
        service->addData(c.run);
        service->endTextType();
        service->addData(c.after);
        EXPECT_EQ(c.pages, pages(0)) << c.why;
    }
}

TEST_F(LineFillingTest, ATextCutInsideAWordJoinsTheLettersAroundTheCut)
{
    // Two words, the second ending in lam-alef, then a third: given whole,
    // or cut between lam and alef with the letters around the cut, the alef
    // takes no room and the row holds both words and the space after them.
    config.readWidth = 100;
    config.readHeight = 40;
    // Feeds the pieces one after another into a single paragraph, so that the page starts of a cut
    // text can be compared with those of the whole.
    const auto paginated = [this](const std::vector<std::string>& pieces, UnicodeUtil::Ucs4Char lam,
                                  UnicodeUtil::Ucs4Char alef) {
        pageMaps.clear();
        make();
        startBlock(0);
        paragraph(0);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            // The two extra arguments name the letter before and the letter after the piece, 0
            // where the text itself begins or ends. A single piece is both first and last and gets
            // 0 twice.
            service->addData(pieces[k], k == 0 ? 0 : lam, k + 1 == pieces.size() ? 0 : alef);
        }
        return pages(0);
    };
    const std::string whole = paginated({"\u0628\u0628 \u0628\u0644\u0627 \u0628"}, 0, 0);
    // The first row is exactly full: five letters and spaces of 20, 20, 10, 20 and 20, the alef at
    // 0 and a space of 10 make 100. An alef measured by itself would push the break forward.
    EXPECT_EQ("0:(0,0,0) 1:(0,0,9) n=2", whole);
    EXPECT_EQ(whole, paginated({"\u0628\u0628 \u0628\u0644", "\u0627 \u0628"}, 0x0644, 0x0627));
}

TEST_F(LineFillingTest, EmptyListsLeaveOnlyTheSpaceAndWordRules)
{
    // Cleared before rows() makes its paginator, which is when the lists are read. With them empty
    // the comma may begin a row and the bracket may end one.
    BookModel::notRowHeadCharVector.clear();
    BookModel::notRowTailCharVector.clear();
    EXPECT_EQ("一二三四|，五", rows(92, "一二三四，五"));
    EXPECT_EQ("一二三（|四五", rows(92, "一二三（四五"));
    EXPECT_EQ("hello |world", rows(70, "hello world"));
}

TEST_F(LineFillingTest, ListsAreTakenWhenThePaginatorIsMade)
{
    make();
    // The service made above keeps answering from the lists as they were, so clearing this one
    // does not change its rows halfway through a book.
    BookModel::notRowHeadCharVector.clear();
    EXPECT_TRUE(service->checkRowHeadChar("，"));
    EXPECT_TRUE(service->checkRowTailChar("（"));
    EXPECT_FALSE(service->checkRowTailChar("，"));
}

TEST_F(LineFillingTest, LineEndsFeedALineEachAndTheLastCharacterCounts)
{
    make();
    startBlock(0);
    paragraph(0);
    // The carriage return and the line feed are not folded into one line end: each counts as an
    // element and each takes 25 off the height left, while neither is measured.
    service->addData("abc\r\nd");
    // run start, style, six characters; two line feeds of font size + 5
    EXPECT_EQ(8, service->getElementIndex());
    EXPECT_EQ(800 - 40 - 2 * 25, service->getCurrentOverplusHeight());
    EXPECT_EQ(4, host.measureTextCalls()) << "a, b, c and d are measured";
}

TEST_F(LineFillingTest, HostMeasuresEachCharacterOncePerFontSize)
{
    make();
    startBlock(0);
    paragraph(0);
    service->addData("aaaa éé 中中");
    EXPECT_EQ(3, host.measureTextCalls()) << "a, space and é; Chinese is never measured";
    // The size is part of what a width is remembered by, so "a", already measured at 20, is
    // measured once more at 30. The second "a" of the new run costs nothing.
    auto larger = style({{TextStyle::FONT_SIZE, px(30)}});
    service->startTextType(25);
    service->addStyle(larger.get());
    service->addData("aa");
    EXPECT_EQ(4, host.measureTextCalls());
}

TEST_F(LineFillingTest, FourByteCharactersAreMeasuredWithWordSpaceAndLogged)
{
    ScopedCapturingLogger capture;
    // Each emoji takes 20 + 3, so two fill 46 and the Chinese character moves on. The log entry
    // below is written per occurrence, not once per character.
    EXPECT_EQ("😀😀|中", rows(46, "😀😀中"));
    EXPECT_EQ(2u, capture.log().count("不认识的字符 abc : 😀"));
}

TEST_F(LineFillingTest, AndroidTakesWidthsFromTheTableWithoutTheHost)
{
    const auto saved = BookModel::CharWidthMap;
    // The table is keyed by font size, then by code point, 0xE9 being "é". A character or a size
    // that is not in it falls back to the font size itself, as the next checks show with 20 and
    // 30.
    BookModel::CharWidthMap = {{20, {{'a', 7}, {0xE9, 9}}}};
    make(Android);
    EXPECT_EQ(7, service->getCharWidth(20, 'a'));
    EXPECT_EQ(20, service->getCharWidth(20, 'b'));
    EXPECT_EQ(30, service->getCharWidth(30, 'a'));

    config.readWidth = 7 + 9 + 20 + 20 + 3;
    config.readHeight = 40;
    make(Android);
    startBlock(0);
    paragraph(0);
    service->addData("aébx中");  // 7 + 9 + 20 + (20 + 3) fill the row, 中 moves on
    EXPECT_EQ(0, host.measureTextCalls());
    // Four characters follow the two opening elements, so "中" is element 6.
    EXPECT_EQ("0:(0,0,0) 1:(0,0,6) n=2", pages(0));
    // The table is static and outlives the test. The checks above do not end the test when they
    // fail, so this line is still reached; an ASSERT among them could skip it.
    BookModel::CharWidthMap = saved;
}

TEST_F(LineFillingTest, HandlersMoveThePositionInPlace)
{
    make();
    startBlock(0);
    paragraph(0);
    int length = 0;
    // The position is a byte offset: the comma starts at 1 and is 3 bytes long, "b" is at 4 and
    // may begin a row, and 5 is the end of the text, where the length comes back as 0.
    EXPECT_TRUE(service->checkRowHeadNextWord("a，b", 1, length));
    EXPECT_EQ(3, length);
    EXPECT_FALSE(service->checkRowHeadNextWord("a，b", 4, length));
    EXPECT_FALSE(service->checkRowHeadNextWord("a，b", 5, length));
    EXPECT_EQ(0, length);
    EXPECT_EQ("中", PageService::getStringFromData("a中", 1));
    EXPECT_EQ("", PageService::getStringFromData("a中", 4));

    const int before = service->getElementIndex();
    // Just behind the comma, which is the character already placed. The handler steps over "。" as
    // well, three bytes but a single element, and stops at "x"; it moves the caller's position and
    // the service's element index together.
    int position = 3;
    EXPECT_TRUE(service->nextRowHeadHandler("，。x", position, "，"));
    EXPECT_EQ(6, position) << "the following no-head character stays too";
    EXPECT_EQ(before + 1, service->getElementIndex());
    EXPECT_FALSE(service->nextRowHeadHandler("a", position, "a"));
}

} // namespace
