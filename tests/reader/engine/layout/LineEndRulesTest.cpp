#include "core/foundation/text/UnicodeUtil.h"
#include "reader/engine/element/TextWordElement.h"
#include "tests/reader/engine/layout/LayoutFixture.h"

#include <set>

namespace {

using LineEndRulesTest = LayoutFixture;

struct LineEndCase {
    const char* name;
    int rowWidth;
    const char* text;
    const char* firstLine;
    const char* secondLineStart;
    // Latin has no dictionary here: its words break only when one alone is
    // wider than the line, at any letter.
    const char* language = "la";
};

TEST_F(LineEndRulesTest, TheLineEndsWhereTheRulesSay)
{
    const LineEndCase cases[] = {
        {"pulled comma", 180, "一二三四五六七八九十，甲乙", "一二三四五六七八九十，", "甲"},
        {"pulled ascii pair", 180, "abcdefghijklmnopqrst,\"uv", "abcdefghijklmnopqrst,\"", "u"},
        // Two wide marks would overhang more than one cell: the last character goes down with them.
        {"pulled comma and quote", 180, "一二三四五六七八九十，”甲", "一二三四五六七八九", "十，”"},
        // So do three marks that reach further, rather than leave one to begin the next line.
        // The letter that goes down with them ends a word, which breaks with a hyphen.
        {"three marks past one cell", 180, "abcdefghijklmnopqrst...uv", "abcdefghijklmnopqr-", "st...u"},
        {"pushed brackets", 180, "一二三四五六七八（《九》", "一二三四五六七八", "（《九"},
        {"a narrow line pushes brackets too", 90, "一二三（《九》", "一二三", "（《九"},
        {"a word of no dictionary goes down whole", 180, "abcdefghijklmno example text", "abcdefghijklmno",
         "example"},
        {"hyphen where the dictionary allows", 180, "abcdefghijklmno example text", "abcdefghijklmno ex-", "ample",
         "en-GB"},
        {"a word with no point on the line moves whole", 180, "abcdefghijklmnop players here", "abcdefghijklmnop", "players",
         "en"},
        // Letters never pass the row's edge.
        {"a word's last letter goes down with it", 180, "abcdefghijkl examples are", "abcdefghijkl", "examples"},
        {"a paragraph's last letters go down", 180, "abcdefghijklmnopqrstuv", "abcdefghijklmnopqrs-", "tuv"},
        {"last letter of paragraph", 180, "abcdefghijklmnopqrstu", "abcdefghijklmnopqrs-", "tu"},
        {"last letters break with a hyphen", 180, "abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrs-", "tuvw"},
        // A dotless i is narrower than the hyphen: the hyphen in its place
        // would pass the row's edge, so the break moves before the letter ahead.
        {"a hyphen wider than the letter it replaces", 180, "abcdefghijklmnopqrs\u0131\u0131tuv",
         "abcdefghijklmnopqrs-", "\u0131\u0131tu"},
        {"space before short word", 180, "abcdefghijklmno a example", "abcdefghijklmno a", "exam"},
        {"short word moves whole", 180, "abcdefghijklmnopq cat dog", "abcdefghijklmnopq", "cat"},
        {"latin after chinese", 175, "一二三四五六中文abcdef", "一二三四五六中文", "abcd"},
        {"break after head mark", 180, "abcdefghijkl foo,barbaz", "abcdefghijkl foo,", "barb"},
        {"hyphen before a two-byte letter", 180, "abcdefghijklmnopqrs\xC3\xA9tuvw", "abcdefghijklmnopqr-",
         "s\xC3\xA9tu"},
        {"hyphen inside a Cyrillic word of no dictionary alone on its line", 180, "функциональность", "функциона-",
         "льность", "kk"},
        {"hyphen inside a Ukrainian word where its dictionary allows", 180, "функціональність", "функ-",
         "ціональн", "uk"},
        {"hyphen inside a Russian word where the dictionary allows", 180, "функциональность", "функцио-", "нальность",
         "ru"},
        {"space at the edge", 180, "abcdefghijklmnopqrst uvw", "abcdefghijklmnopqrst", "uvw"},
        {"a narrow line breaks a word alone at its dictionary's point", 45, "Overview of tools", "Over-", "view",
         "en"},
        {"a narrow line moves a short word whole", 45, "view of tools", "view", "of", "en"},
        {"an apostrophe joins its word", 180, "abcdefghijk wouldn\u2019tve", "abcdefghijk", "wouldn\u2019tve",
         "la"},
        {"a word after a path's separator takes no hyphen", 180, "abcdefghijklmn /etc/environment",
         "abcdefghijklmn /etc/", "environ", "en"},
        {"an option's dashes go down with its word", 180, "abcdefghijklmno --architecture", "abcdefghijklmno",
         "--arch", "en"},
        {"code takes no hyphen", 180, "abcdefghijklmno example text", "abcdefghijklmno", "example", "zxx"},
        {"an opening mark goes down with the Latin word after it", 180,
         "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u300Cabcde fg",
         "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03", "\u300Cabcde", "zh"},
        // "\x03" is a run's end: the marks on both sides of it are one run,
        // which hangs whole or takes the word before it down.
        {"a mark after a run's end hangs with the one before it", 180, "abcdefghijklmnopq st.\x03\"uvw",
         "abcdefghijklmnopq st.\"", "uvw"},
        {"marks past a run's end that reach further take the word down", 180, "abcdefghijklmnopq st..\x03\"uvw",
         "abcdefghijklmnopq", "st..\""},
        // After a space the marks begin a word: it goes down, the space stays.
        {"marks after a space that reach further go down without it", 180, "abcdefghijklmnopqrs ...x",
         "abcdefghijklmnopqrs", "...x"},
        {"a path's \".\" after a space at the line end goes down with its word", 180, "abcdefghijklmnopqrs .x",
         "abcdefghijklmnopqrs", ".x", "zxx"},
        {"a path's \".\" ending a code run after a space goes down with the marks after it", 180,
         "abcdefghijklmnopqrs .\x03\"x", "abcdefghijklmnopqrs", ".\"x", "zxx"},
        {"a full-width closing mark after a space hangs", 180, "abcdefghijklmnopqrst \uFF0C\u4FDD\u7559",
         "abcdefghijklmnopqrst\uFF0C", "\u4FDD", "zh"},
        // Full-width closing marks after a space that reach past one cell:
        // the character before the space goes down with them.
        {"full-width closing marks after an overflowing space", 180, "一二三四五六七八九十 ）。注意",
         "一二三四五六七八九", "十 ）。注", "zh"},
        {"full-width closing marks after a space past a run's end", 180, "一二三四五六七八九十\x03 ）。注意",
         "一二三四五六七八九", "十 ）。注", "zh"},
        {"full-width closing marks after a space that fits", 180, "一二三四五六七八九 ）。注意", "一二三四五六七八",
         "九 ）。注", "zh"},
    };
    for (const LineEndCase& c : cases) {
        page.clear();
        facade.page.areaMap.clear();
        service->setReadAreaConfig(areaConfig(c.rowWidth));
        const std::string language = c.language;
        const std::vector<TextLine*> result = lines(para(c.text, [&](QTTextStyle* s) { s->language = language; }));
        ASSERT_FALSE(result.empty()) << c.name;
        EXPECT_EQ(text(result[0]), c.firstLine) << c.name;
        const std::string second = result.size() > 1 ? text(result[1]) : "";
        EXPECT_EQ(second.substr(0, std::string(c.secondLineStart).size()), c.secondLineStart) << c.name;
        // Nothing reaches further than one character cell past the row, and
        // only closing marks pass it.
        EXPECT_LE(result[0]->areas.back()->xEnd, c.rowWidth + 18) << c.name;
        for (const ElementArea* a : result[0]->areas) {
            const auto* w = dynamic_cast<const TextWordElement*>(a->element);
            if (w != nullptr && UnicodeUtil::isWordLetter(w->text)) {
                EXPECT_LE(a->xEnd, c.rowWidth) << c.name << ": " << w->text;
            }
        }
        // The map holds only areas that are on the lines (a hyphen keeps the
        // number of the letter that went down, which the next line reuses).
        std::set<ElementArea*> placed;
        for (TextLine* line : result) {
            placed.insert(line->areas.begin(), line->areas.end());
        }
        for (const auto& entry : facade.page.areaMap) {
            EXPECT_EQ(placed.count(entry.second), 1u) << c.name;
        }
    }
}

TEST_F(LineEndRulesTest, RemovedAreasLeaveTheChain)
{
    const std::vector<TextLine*> result = lines(para("abcdefghijklmno a example"));
    ASSERT_GE(result.size(), 2u);
    ElementArea* last = result[0]->areas.back();
    EXPECT_EQ(last->nextArea, result[1]->areas.front());
    EXPECT_EQ(result[1]->areas.front()->previousArea, last);
}

}  // namespace
