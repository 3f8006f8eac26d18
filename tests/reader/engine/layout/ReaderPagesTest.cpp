// Small books that show, page by page as the reader sees them, what the core
// and the engine must agree on: words kept whole, pages that start where a
// line starts, closing marks that stay with their line, chapters with an XML
// error read to their end, and frames that end with their block.
#include "core/foundation/text/UnicodeUtil.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TableUnit.h"
#include "reader/engine/layout/TextDirection.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/style/QTTextStyle.h"
#include "tests/reader/engine/support/LaidOutBook.h"
#include "tests/reader/engine/support/PageContract.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/qt/MessageCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

namespace {

// An EPUB of one chapter with the given body, the book's language and the
// attributes of its body element.
std::string oneChapterEpub(const TempDir& folder, const std::string& body, const std::string& language = "",
                           const std::string& bodyAttributes = "")
{
    return ZipFixture::epub("OEBPS/content.opf")
        .deflated("OEBPS/content.opf",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
                  "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Pages</dc:title>" +
                      (language.empty() ? std::string() : "<dc:language>" + language + "</dc:language>") +
                      "</metadata>\n"
                  "<manifest><item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>\n"
                  "<spine><itemref idref=\"c\"/></spine>\n</package>\n")
        .deflated("OEBPS/c.xhtml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title></head>\n"
                                   "<body" + bodyAttributes + ">\n" + body + "</body></html>\n")
        .writeTo(folder.file("book.epub"));
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int k = 0; k < times; ++k) all += text;
    return all;
}

// Eighty paragraphs of a dozen words or more between the two texts, after 0
// to 39 letters: the texts meet the row's end at every place of a row, and
// at a page's end too.
std::string atEveryPlace(const std::string& before, const std::string& after)
{
    std::string body;
    for (int k = 0; k < 80; ++k) {
        body += "<p>" + repeated("a", k % 40) + before + repeated("words ", 12 + k % 5) + after + "</p>";
    }
    return body;
}

// Every page checked as the reader turns them.
struct Reading {
    int broken = 0;
    int splitWords = 0;
    int headStarts = 0;
    int cutShort = 0;
    int badHyphens = 0;
    int touching = 0;
    int wideQuotes = 0;
    int apostropheSplits = 0;
    int nameHyphens = 0;
    int openAtEnd = 0;
    int closeAtStart = 0;
    int pastColumn = 0;
    std::string firstWideQuote;
    std::string firstCutShort;
    std::string firstNameHyphen;
    std::string firstOpenAtEnd;
    std::string firstCloseAtStart;
    std::string firstPastColumn;
    std::string firstBadHyphen;
    std::string firstTouching;
    std::string firstHead;
    std::string firstSplit;
    std::string all;  // every line's text, one per row
};

// In double mode spread by spread, the left side and then the right.
Reading readThrough(LaidOutBook& book)
{
    Reading r;
    PageContract contract(*book.facade, book.area, *book.service);
    PageContract::LineEdge before;
    const bool spreads = book.settings.getPageNum() == PageIndexService::DoublePage;
    for (std::size_t k = 0; k < book.pages.size(); k += spreads ? 2 : 1) {
        EXPECT_TRUE(book.layOut(k)) << k;
        std::vector<std::pair<const TextPage*, std::size_t>> sides{{book.left(), k}};
        if (spreads && k + 1 < book.pages.size()) sides.emplace_back(book.right(), k + 1);
        for (const auto& [shown, index] : sides) {
            const PageContract::Side side = contract.check(shown, book.pages[index], before);
            before = side.last;
            r.broken += side.broken ? 1 : 0;
            if (side.splitWords > 0 && r.splitWords == 0) r.firstSplit = side.firstSplit;
            r.splitWords += side.splitWords;
            if (side.headStarts > 0 && r.headStarts == 0) r.firstHead = side.firstHeadLine;
            r.headStarts += side.headStarts;
            if (side.cutShort && r.cutShort == 0) r.firstCutShort = side.lastLine;
            r.cutShort += side.cutShort ? 1 : 0;
            if (side.badHyphens > 0 && r.badHyphens == 0) r.firstBadHyphen = side.firstBadHyphen;
            r.badHyphens += side.badHyphens;
            if (side.touching > 0 && r.touching == 0) r.firstTouching = side.firstTouching;
            r.touching += side.touching;
            if (side.wideQuotes > 0 && r.wideQuotes == 0) r.firstWideQuote = side.firstWideQuote;
            r.wideQuotes += side.wideQuotes;
            r.apostropheSplits += side.apostropheSplits;
            if (side.nameHyphens > 0 && r.nameHyphens == 0) r.firstNameHyphen = side.firstNameHyphen;
            r.nameHyphens += side.nameHyphens;
            if (side.openAtEnd > 0 && r.openAtEnd == 0) r.firstOpenAtEnd = side.firstOpenAtEnd;
            r.openAtEnd += side.openAtEnd;
            if (side.closeAtStart > 0 && r.closeAtStart == 0) r.firstCloseAtStart = side.firstCloseAtStart;
            r.closeAtStart += side.closeAtStart;
            if (side.pastColumn > 0 && r.pastColumn == 0) r.firstPastColumn = side.firstPastColumn;
            r.pastColumn += side.pastColumn;
            for (const TextLine* line : shown->lines) r.all += line->getText() + "\n";
        }
    }
    return r;
}

// Every page holds its text, no word split and no space narrower than its
// own width, whichever way its lines read.
void expectTextWholeAndSpaced(LaidOutBook& book)
{
    const Reading r = readThrough(book);
    EXPECT_EQ(r.broken, 0);
    EXPECT_EQ(r.cutShort, 0) << r.firstCutShort;
    EXPECT_EQ(r.touching, 0) << r.firstTouching;
}

TEST(ReaderPagesTest, WordsOfEveryAlphabetBreakOnlyWithAHyphen)
{
    const std::string russian = "Функциональность конфигурирования перераспределения вычислительных ресурсов. ";
    const std::string german = "Überprüfungsverfahren der Datenschutzgrundverordnungskonformität für Softwarekompilierung. ";
    TempDir folder;
    MessageCapture capture;
    LaidOutBook book(oneChapterEpub(folder, "<p>" + repeated(russian, 30) + "</p><p>" + repeated(german, 30) + "</p>"),
                     18);
    ASSERT_TRUE(book.parsed()) << book.information;
    const Reading r = readThrough(book);
    EXPECT_EQ(r.broken, 0);
    EXPECT_EQ(r.splitWords, 0);
    EXPECT_NE(r.all.find("-\n"), std::string::npos) << "long words break with a hyphen";
}

TEST(ReaderPagesTest, WordsBreakOnlyWhereTheirLanguagesDictionaryAllows)
{
    // Paragraphs of each language whose words meet the line's end at every
    // place of a line, at two text sizes; the book names English as its
    // language, the Russian and German paragraphs their own.
    const std::string english = "The development environment of independent contributors accommodates "
                                "administrators, players and experienced programmers. ";
    const std::string russian = "Разработчики сообщества приветствуют участников, которые присоединились "
                                "к привлечению разработчика. ";
    const std::string german = "Überprüfungsverfahren der Datenschutzgrundverordnung verlangen Softwarekompilierung "
                               "und Zusammenarbeit. ";
    std::string body;
    for (int k = 0; k < 24; ++k) {
        const std::string lead = repeated("x", k % 12);
        body += "<p>" + lead + repeated(english, 3) + "</p><p lang=\"ru\">" + lead + repeated(russian, 3) +
                "</p><p xml:lang=\"de-DE\">" + lead + repeated(german, 3) + "</p>";
    }
    TempDir folder;
    MessageCapture capture;
    for (int size : {18, 26}) {
        LaidOutBook book(oneChapterEpub(folder, body, "en-US"), size);
        ASSERT_TRUE(book.parsed()) << book.information;
        const Reading r = readThrough(book);
        EXPECT_EQ(r.broken, 0) << size;
        EXPECT_EQ(r.cutShort, 0) << size;
        EXPECT_EQ(r.splitWords, 0) << size;
        EXPECT_EQ(r.badHyphens, 0) << size << ": " << r.firstBadHyphen;
        // Words of both alphabets do break, at the points of their own dictionaries.
        int latin = 0;
        int cyrillic = 0;
        for (std::size_t at = r.all.find("-\n"); at != std::string::npos; at = r.all.find("-\n", at + 1)) {
            UnicodeUtil::Ucs4Char c = 0;
            UnicodeUtil::lastChar(c, r.all.data(), r.all.data() + at);
            latin += c < 0x250 ? 1 : 0;
            cyrillic += c >= 0x400 && c < 0x530 ? 1 : 0;
        }
        EXPECT_GT(latin, 0) << size;
        EXPECT_GT(cyrillic, 0) << size;
        for (const char* wrong : {"разр-\n", "прив-\n", "прис-\n", "pla-\n"}) {
            EXPECT_EQ(r.all.find(wrong), std::string::npos) << wrong << " at size " << size;
        }
    }
}

TEST(ReaderPagesTest, AParagraphsLastLineKeepsItsSpacesInASpread)
{
    // The list item of the Russian guide whose last line read
    // "вамможетпонадобитьсявыполнить." in a spread: its last letters, squeezed
    // past the row's edge, were made room for by narrowing its few spaces.
    const std::string item = "Список статей, основанных на определённых задачах, которые вам может понадобиться "
                             "выполнить.";
    std::string body = "<ul>";
    for (int k = 0; k < 60; ++k) body += "<li><p>" + repeated("ы", k % 30) + " " + item + "</p></li>";
    body += "</ul>";
    TempDir folder;
    MessageCapture capture;
    for (int size : {16, 18, 22}) {
        LaidOutBook book(oneChapterEpub(folder, body, "ru"), size, PageIndexService::DoublePage, QSize(2000, 800));
        ASSERT_TRUE(book.parsed()) << book.information;
        const Reading r = readThrough(book);
        EXPECT_EQ(r.broken, 0) << size;
        EXPECT_EQ(r.touching, 0) << size << ": " << r.firstTouching;
        EXPECT_NE(r.all.find("вам может понадобиться выполнить.\n"), std::string::npos) << size;
    }
}

TEST(ReaderPagesTest, APageStartsWhereTheEngineStartsALine)
{
    // Rows that grow taller in their middle, some of them at a page's end.
    std::string body;
    for (int k = 0; k < 60; ++k) {
        body += "<p>" + repeated("中文", 10 + k % 7) + "安<span style=\"font-size:2em\">装</span>" +
                repeated("说明", 30) + "</p>";
    }
    TempDir folder;
    MessageCapture capture;
    LaidOutBook book(oneChapterEpub(folder, body), 18);
    ASSERT_TRUE(book.parsed()) << book.information;
    ASSERT_GT(book.pages.size(), 3u);
    const Reading r = readThrough(book);
    EXPECT_EQ(r.broken, 0);
    EXPECT_EQ(r.cutShort, 0);
}

TEST(ReaderPagesTest, AClosingMarkStaysOnItsLine)
{
    // The title mark falls at every place of the row in one of the paragraphs;
    // so do closing marks after a narrow one, which reach past one cell: the
    // character before them all goes down with them.
    std::string body;
    for (int k = 0; k < 50; ++k) {
        body += "<p>" + repeated("书", k) + "《书名》「引文」【注】〈篇〉" + repeated("读", 60) + "</p>";
        body += "<p>" + repeated("书", k) + "されています)」。コピーレフト" + repeated("读", 40) + "</p>";
    }
    TempDir folder;
    MessageCapture capture;
    LaidOutBook book(oneChapterEpub(folder, body), 18);
    ASSERT_TRUE(book.parsed()) << book.information;
    const Reading r = readThrough(book);
    EXPECT_EQ(r.broken, 0);
    EXPECT_EQ(r.headStarts, 0);
    // Marks hang one cell past the column at most.
    EXPECT_EQ(r.pastColumn, 0) << r.firstPastColumn;
    for (const char* closer : {"\n》", "\n」", "\n】", "\n〉"}) {
        EXPECT_EQ(r.all.find(closer), std::string::npos) << closer;
    }
}

TEST(ReaderPagesTest, TableCellsFollowTheLineRulesOfBodyText)
{
    // Narrow cells of long words and of Chinese with closing marks at every
    // place of a line; the rows run over several pages.
    std::string rows;
    for (int k = 0; k < 40; ++k) {
        rows += "<tr><td>Überprüfungsverfahren der Softwarekompilierung, " + repeated("Konfiguration ", k % 5) +
                "</td><td>" + repeated("书", k % 9) + "《书名》，「引文」。" + repeated("读", 12) +
                "</td><td>функциональность конфигурирования</td></tr>";
    }
    TempDir folder;
    MessageCapture capture;
    LaidOutBook book(oneChapterEpub(folder, "<table>" + rows + "</table>"), 18);
    ASSERT_TRUE(book.parsed()) << book.information;
    ASSERT_GT(book.pages.size(), 2u);
    const Reading r = readThrough(book);
    EXPECT_EQ(r.broken, 0) << "a row taller than the room its page kept";
    EXPECT_EQ(r.splitWords, 0);
    EXPECT_EQ(r.headStarts, 0);
}

TEST(ReaderPagesTest, TheBooksOwnLineBreaksBeginLinesFreely)
{
    // Preformatted lines that begin with marks of the head list are the
    // book's own: no line-end rule moved them.
    TempDir folder;
    MessageCapture capture;
    LaidOutBook book(oneChapterEpub(folder, "<pre>$ lb config \\\n\"${@}\"\n! model\n! layout\n, done</pre>"
                                            "<p>a<br/>\"quoted\"<br/>!</p>"),
                     18);
    ASSERT_TRUE(book.parsed()) << book.information;
    const Reading r = readThrough(book);
    EXPECT_EQ(r.broken, 0);
    EXPECT_EQ(r.headStarts, 0) << r.all;
    EXPECT_NE(r.all.find("\n! model\n"), std::string::npos) << r.all;
}

TEST(ReaderPagesTest, AClosingMarkAfterAStyledRunStaysOnItsLine)
{
    // The styled run and the mark after it meet at every place of a row, at a
    // page's end too: the core keeps the mark on the row as the engine does,
    // so no line or page starts with it.
    const struct {
        const char* text;
        const char* mark;  // what no line may begin with
        const char* why;
    } cases[] = {
        {" Metadata (between colons <code>:metadata:</code>) and ", "\n)", "a second mark right after the run's end"},
        {" The scripts have a central location. In <code>debhelper</code>, this is the debian subdirectory ", "\n,",
         "a comma past the next run's start, after the run's last letters"},
    };
    TempDir folder;
    MessageCapture capture;
    for (const auto& c : cases) {
        for (int size : {18, 30}) {
            LaidOutBook book(oneChapterEpub(folder, atEveryPlace(c.text, "")), size);
            ASSERT_TRUE(book.parsed()) << book.information;
            const Reading r = readThrough(book);
            EXPECT_EQ(r.broken, 0) << c.why << ", size " << size;
            EXPECT_EQ(r.all.find(c.mark), std::string::npos) << c.why << ", size " << size;
        }
    }
}

TEST(ReaderPagesTest, TheCoreBreaksRowsWhereTheEngineBreaksLines)
{
    // A page that starts inside a line the engine fills further ends early.
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"closing marks hang past the row only within one cell, none begins a line",
         " First, then, finally ... Alternatively bulleted items, 他说完了。。。然后走了」。 "},
        {"a word in a styled run after a space goes down whole, as the engine moves it",
         " which we hereafter refer to as <tt>${USBSTICK}</tt>. This is the device file of your key "},
        {"the book's line breaks after a wrapped paragraph each begin a line",
         "</p><p style=\"font-size:90%\">$ lb config --mirror-binary http://mirror/debian/ \\<br/>"
         "--mirror-binary-security http://mirror/debian-security/ \\<br/>"
         "--mirror-binary-backports http://mirror/debian-backports/<br/>"},
        {"a word the page's end splits shows its hyphen in a row with a wide right inset",
         "</p><p style=\"margin-right:4em\">" + repeated("Datenschutzgrundverordnung ", 20)},
    };
    TempDir folder;
    MessageCapture capture;
    for (const auto& c : cases) {
        for (int size : {18, 30}) {
            LaidOutBook book(oneChapterEpub(folder, atEveryPlace(" ", c.text)), size);
            ASSERT_TRUE(book.parsed()) << book.information;
            const Reading r = readThrough(book);
            EXPECT_EQ(r.broken, 0) << c.why << ", size " << size;
            EXPECT_EQ(r.headStarts, 0) << c.why << ", size " << size;
            EXPECT_EQ(r.cutShort, 0) << c.why << ", size " << size;
            EXPECT_EQ(r.splitWords, 0) << c.why << ", size " << size;
            EXPECT_EQ(r.pastColumn, 0) << c.why << ", size " << size << ": " << r.firstPastColumn;
        }
    }
}

TEST(ReaderPagesTest, CharactersPastTheBasicPlaneShowAsThemselvesWhereverRowsBreak)
{
    // Ideographs of CJK Extension B (as the Chinese handbook has them) and
    // emoji, in Chinese and Latin text and in a table cell, at every place of
    // a row: each shows as itself, and the pages still hold their text.
    const std::string text = " \U0002A148\u539F\u6587\u662F PPTP \U0001F600 and \U00027892\u5FAE\u8F6F "
                             "\U0001F600\U0001F600\U0001F600 smile ";
    const std::string table = "<table><tr><td>\U00027892\u5FAE\u8F6F \U0001F600 cell</td><td>b</td></tr></table>";
    TempDir folder;
    MessageCapture capture;
    for (int size : {18, 30}) {
        LaidOutBook book(oneChapterEpub(folder, atEveryPlace(" ", text) + table), size);
        ASSERT_TRUE(book.parsed()) << book.information;
        const Reading r = readThrough(book);
        EXPECT_EQ(r.broken, 0) << size;
        EXPECT_EQ(r.cutShort, 0) << size << ": " << r.firstCutShort;
        EXPECT_EQ(r.pastColumn, 0) << size << ": " << r.firstPastColumn;
        EXPECT_NE(r.all.find("\U0002A148\u539F\u6587\u662F"), std::string::npos) << size;
        // The table closes the chapter, on the page read last.
        std::string cells;
        for (const TextLine* line : book.left()->lines) {
            if (line->tableRow == nullptr) continue;
            for (const auto& unit : line->tableRow->units) {
                for (const auto& cellLine : unit->cellLines) {
                    for (const ElementArea* area : cellLine) {
                        if (area->element != nullptr && area->element->elementType() == TextElement::Word) {
                            cells += static_cast<const TextWordElement*>(area->element)->text;
                        }
                    }
                }
            }
        }
        EXPECT_NE(cells.find("\U00027892\u5FAE\u8F6F \U0001F600 cell"), std::string::npos) << size << ": " << cells;
        EXPECT_NE(r.all.find("\U0001F600\U0001F600"), std::string::npos) << size;
        EXPECT_EQ(r.all.find("X\u539F"), std::string::npos) << size;
    }
}

TEST(ReaderPagesTest, HebrewAndArabicLinesReadFromTheRightEdgeAndLatinOnesFromTheLeft)
{
    std::string body;
    int anchors = 0;
    for (int k = 0; k < 12; ++k) {
        body += "<p>" + repeated("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 2024 ", 8 + k) + "</p>";
        body += "<p>" + repeated("\u0645\u0631\u062D\u0628\u0627 (\u0628\u0627\u0644\u0639\u0627\u0644\u0645) ", 6 + k) + "</p>";
        // Marks and the alef of lam-alef take no room; a style change
        // inside a word parts its letters, a link target does not; a
        // Persian word with its non-joiner. The marked words in a table
        // cell too.
        const std::string marked =
            "\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0633\u0651\u064E\u0644\u064E\u0627\u0645\u064F ";
        body += "<p>";
        for (int w = 0; w < 6 + k; ++w) {
            body += marked + "\u0633\u0644<b>\u0627\u0645</b> \u0633\u0644<a id=\"a" + std::to_string(anchors++) +
                    "\"/>\u0627\u0645 \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 ";
        }
        body += "</p>";
        body += "<table><tr><td>" + repeated(marked, 4 + 2 * k) + "</td><td>hello</td></tr></table>";
        body += "<p>" + repeated("hello world ", 10 + k) + "</p>";
    }
    TempDir folder;
    MessageCapture capture;
    LaidOutBook book(oneChapterEpub(folder, body), 18);
    ASSERT_TRUE(book.parsed()) << book.information;
    expectTextWholeAndSpaced(book);
    ASSERT_TRUE(book.layOut(0));
    const int right = book.area.sideMargin + book.area.readWidth;
    int rightToLeft = 0;
    int leftToRight = 0;
    for (const TextLine* line : book.left()->lines) {
        if (line->areas.size() < 2) continue;
        const bool hebrewOrArabic = line->paragraph->rightToLeft();
        const ElementArea* first = line->areas.front();
        const ElementArea* last = line->areas.back();
        int widest = INT_MIN;
        for (const ElementArea* a : line->areas) widest = std::max(widest, a->xEnd);
        if (hebrewOrArabic) {
            ++rightToLeft;
            EXPECT_GT(first->xStart, last->xStart) << line->getText();
            if (line->full) {
                EXPECT_EQ(widest, right) << line->getText();
                // No word goes on on the next line.
                const int after = last->position.getElementIndex() + 1;
                const auto* next = after < static_cast<int>(line->paragraph->getParagraphElementCount())
                                       ? dynamic_cast<const TextWordElement*>(line->paragraph->getElement(after))
                                       : nullptr;
                const auto* end = dynamic_cast<const TextWordElement*>(last->element);
                EXPECT_FALSE(next != nullptr && end != nullptr && UnicodeUtil::isWordLetter(next->text) &&
                             UnicodeUtil::isWordLetter(end->text))
                    << "a word split: " << line->getText();
            }
        } else {
            ++leftToRight;
            EXPECT_LT(first->xStart, last->xStart) << line->getText();
        }
    }
    EXPECT_GT(rightToLeft, 3);
    EXPECT_GT(leftToRight, 0);
}

TEST(ReaderPagesTest, EachTableCellReadsInTheDirectionOfItsTextAndARowInThatOfItsFirst)
{
    TempDir folder;
    MessageCapture capture;
    const std::string arabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
    const std::string rows = "<table><tr><td>" + arabic + "</td><td>hello world</td></tr>"
                             "<tr><td>hello world</td><td>" + arabic + "</td></tr></table>";
    LaidOutBook table(oneChapterEpub(folder, rows), 18);
    ASSERT_TRUE(table.parsed()) << table.information;
    ASSERT_TRUE(table.layOut(0));
    int cells = 0;
    int rowsSeen = 0;
    for (const TextLine* line : table.left()->lines) {
        if (line->tableRow == nullptr || line->tableRow->units.size() != 2) continue;
        const auto& units = line->tableRow->units;
        const auto firstText = [](const TableUnit& unit) {
            for (const auto& cellLine : unit.cellLines) {
                if (!cellLine.empty()) return static_cast<const TextWordElement*>(cellLine.front()->element)->text;
            }
            return std::string();
        };
        // The first cell of the row with the Arabic cell first stands on the right.
        EXPECT_EQ(units[0]->x > units[1]->x, firstText(*units[0]) != "h") << rowsSeen;
        ++rowsSeen;
        for (const auto& unit : units) {
            for (const auto& cellLine : unit->cellLines) {
                if (cellLine.size() < 2) continue;
                ++cells;
                const bool rightToLeft = static_cast<const TextWordElement*>(cellLine.front()->element)->text != "h";
                EXPECT_EQ(cellLine.front()->xStart > cellLine.back()->xStart, rightToLeft) << cells;
                // Every character inside its cell.
                for (const ElementArea* a : cellLine) {
                    EXPECT_GE(a->xStart, unit->x) << cells;
                    EXPECT_LE(a->xEnd, unit->x + unit->width) << cells;
                }
            }
        }
    }
    EXPECT_EQ(rowsSeen, 2);
    EXPECT_EQ(cells, 4);
}

// A paragraph reads in the direction its markup gives it, whatever its first
// word: the run it begins with stands on the side the paragraph starts from,
// and a right-to-left line starts at the column's right edge. So does a
// table cell, inside its cell, and a row starts with its first cell there.
TEST(ReaderPagesTest, ParagraphsAndCellsReadInTheDirectionTheirMarkupGives)
{
    const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ";
    const std::string arabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
    const struct {
        std::string paragraph;
        bool rightToLeft;
    } cases[] = {
        {"<p>Linux " + repeated(hebrew, 12) + "</p>", true},
        {"<h2>apt " + arabic + "</h2>", true},
        {"<p dir=\"ltr\">" + repeated(hebrew, 12) + "Linux</p>", false},
        {"<p dir=\"auto\">Debian " + repeated(hebrew, 3) + "</p>", false},
    };
    std::string body;
    for (const auto& test : cases) body += test.paragraph;
    body += "<table><tr><td dir=\"rtl\">2.1 Linux " + arabic + "</td><td dir=\"ltr\">" + arabic +
            " Linux</td></tr></table>";
    TempDir folder;
    MessageCapture capture;
    LaidOutBook book(oneChapterEpub(folder, body, "he", " dir=\"rtl\""), 18);
    ASSERT_TRUE(book.parsed()) << book.information;
    expectTextWholeAndSpaced(book);
    ASSERT_TRUE(book.layOut(0));

    // Whether the logically earlier of the first Latin and the first Hebrew
    // or Arabic character stands right of the other.
    const auto readsFromTheRight = [](const std::vector<ElementArea*>& areas) {
        const auto first = [&areas](CharDirection::Kind kind) {
            return std::find_if(areas.begin(), areas.end(),
                                [kind](const ElementArea* a) { return TextDirection::kindOf(a) == kind; });
        };
        const auto latin = first(CharDirection::Left);
        const auto other = first(CharDirection::Right);
        if (latin == areas.end() || other == areas.end()) return std::optional<bool>();
        const ElementArea* earlier = latin < other ? *latin : *other;
        const ElementArea* later = latin < other ? *other : *latin;
        return std::optional<bool>(earlier->xStart > later->xStart);
    };
    const int right = book.area.sideMargin + book.area.readWidth;
    std::vector<int> paragraphsSeen;
    int mixedLines = 0;
    int cells = 0;
    for (const TextLine* line : book.left()->lines) {
        if (line->tableRow != nullptr) {
            const auto& units = line->tableRow->units;
            ASSERT_EQ(units.size(), 2u);
            EXPECT_GT(units[0]->x, units[1]->x) << "a right-to-left row starts on the right";
            for (std::size_t u = 0; u < units.size(); ++u) {
                for (const auto& cellLine : units[u]->cellLines) {
                    if (cellLine.empty()) continue;
                    ++cells;
                    EXPECT_EQ(readsFromTheRight(cellLine), std::optional<bool>(u == 0)) << u;
                    int widest = INT_MIN;
                    for (const ElementArea* a : cellLine) widest = std::max(widest, a->xEnd);
                    if (u == 0) {
                        // "2.1", its first three characters, stands on its right.
                        ASSERT_GE(cellLine.size(), 3u);
                        EXPECT_EQ(std::max({cellLine[0]->xEnd, cellLine[1]->xEnd, cellLine[2]->xEnd}), widest);
                    }
                }
            }
            continue;
        }
        if (line->areas.empty() || line->paragraph == nullptr) continue;
        const int paragraph = line->paragraph->getParagraphIndex();
        if (std::find(paragraphsSeen.begin(), paragraphsSeen.end(), paragraph) == paragraphsSeen.end()) {
            paragraphsSeen.push_back(paragraph);
        }
        ASSERT_LE(paragraphsSeen.size(), std::size(cases));
        const auto& test = cases[paragraphsSeen.size() - 1];
        SCOPED_TRACE(test.paragraph.substr(0, 40));
        EXPECT_EQ(line->paragraph->rightToLeft(), test.rightToLeft) << line->getText();
        const std::optional<bool> fromTheRight = readsFromTheRight(line->areas);
        if (fromTheRight) {
            ++mixedLines;
            EXPECT_EQ(*fromTheRight, test.rightToLeft) << line->getText();
        }
        int leftmost = INT_MAX;
        int widest = INT_MIN;
        for (const ElementArea* a : line->areas) {
            leftmost = std::min(leftmost, a->xStart);
            widest = std::max(widest, a->xEnd);
        }
        EXPECT_EQ(test.rightToLeft ? widest : leftmost, test.rightToLeft ? right : book.area.sideMargin)
            << line->getText();
    }
    EXPECT_EQ(paragraphsSeen.size(), std::size(cases));
    // One line of each paragraph holds both kinds of letters.
    EXPECT_EQ(mixedLines, 4);
    EXPECT_EQ(cells, 2);
}

TEST(ReaderPagesTest, TextMetAtEveryPlaceOfARowBreaksWhereTheEngineBreaksIt)
{
    // Each text, repeated, meets the row's end at every place of a row (and
    // a page's end too), at two text sizes.
    const struct {
        const char* why;
        std::string text;
        std::string after;  // after it in each paragraph
        const char* language;
        int sizes[2];
    } cases[] = {
        {"a closing mark right after a wide character stays with it when the Latin text after it goes down",
         repeated(" um arquivo \u201CMessages.sh\u201D. Reclame ao upstream,", 4), "", "pt", {18, 30}},
        // A word whose last letters end a styled run, the text after it going
        // on with no element between (the engine sees one word there): it
        // breaks where its dictionary allows, or goes down whole with a
        // comma after it when no point fits.
        {"a link's target ending the run", repeated("<span> [#install]</span>  on ", 6), "", "en", {18, 30}},
        {"a command name before its possessive", repeated("in <tt>tasksel</tt>'s menu ", 6), "", "en", {18, 30}},
        {"one run per word",
         "<code>" + repeated("<span>patchen</span> <span>KDELibs,</span> <span>dass</span> ", 5) + "</code>", "", "en",
         {18, 30}},
        // A digit, a letter or a space ends a run and Chinese begins the
        // next, right after it or after a run start: it takes the word space
        // before wide text, and the row breaks at it when that takes it past
        // the row's edge.
        {"a narrow character ending a run before Chinese",
         repeated("1.6.3. <a href=\"#t\">迁移至测试</a><b>Debian</b>的<code>apt</code><span>软件包</span>，", 6), "",
         "zh-CN", {18, 26}},
        // A run that ends in wide closing marks (a link) and a run that goes
        // on with more marks: the engine sees one run of marks, which hang
        // together or take the character before them down.
        {"a link ending in wide closing marks, a parenthesis and a comma after it",
         repeated("information (see <a href=\"#t\">\u7B2C 14.7.6 \u7BC0\u300C\u653B\u6483\u30B7\u30CA\u30EA\u30AA"
                  "\u306E\u518D\u69CB\u6210\u300D</a>), then isolating that server ",
                  4),
         "", "ja", {18, 26}},
        {"a link ending in a closing quote, wide closing marks after it",
         repeated("\u53C2\u89C1<a href=\"#t\">\u7B2C 3 \u7AE0\u201C\u8F6F\u4EF6\u5305\u7684\u6784\u6210\u201D</a>"
                  "\uFF09\uFF0C\u7136\u540E ",
                  6),
         "", "zh-CN", {18, 26}},
        // A word squeezed onto the row's end with the closing quote that ends
        // its link, which only the gap before the wide quote took past the
        // edge: the full stop after the link settles the break.
        {"a link ending a paragraph in a quoted word, a full stop after it", "",
         " completa <a href=\"#t\">Secci\u00F3n 12.4, \u201CMonitorizaci\u00F3n\u201D</a>.", "es", {18, 26}},
        // French puts a no-break space before its colons and inside its
        // quotes; the engine lays it out as a space, in body text and cells.
        {"a no-break space",
         repeated("par courrier \u00E9lectronique\u00A0: toutes les informations "
                  "\u00AB\u00A0provenant\u00A0\u00BB du syst\u00E8me\u00A0; ",
                  4),
         "</p><table><tr><td>" + repeated("courrier\u00A0: \u00AB\u00A0syst\u00E8me\u00A0\u00BB ", 12) +
             "</td><td>informations\u00A0!</td><td>fin</td></tr></table><p>",
         "fr", {18, 26}},
        // Curly quotes and apostrophes between letters are narrow, and an
        // apostrophe between letters is part of its word.
        {"French apostrophes",
         repeated("l\u2019exemple d\u2019auteur qu\u2019aujourd\u2019hui \u201Cl\u2019installation\u201D "
                  "n\u2019importe quelle ", 4),
         "", "fr", {18, 26}},
        {"English apostrophes", repeated("you\u2019ve Don\u2019t shouldn\u2019t\u2019ve \u2018quoted\u2019 it\u2019s ", 5),
         "", "en", {18, 26}},
        {"Ukrainian apostrophes", repeated("\u043E\u0431\u043E\u0432\u2019\u044F\u0437\u043A\u043E\u0432\u043E "
                                           "\u0437\u0432\u2019\u044F\u0437\u043E\u043A \u201E\u043F\u0440\u0438\u043A\u043B\u0430\u0434\u201C ", 6),
         "", "uk", {18, 26}},
        // Spanish has a dictionary now: its words break at its points only.
        {"Spanish words", repeated("las personas desarrolladoras mantienen instrucciones ", 4), "", "es", {18, 26}},
        // Paths, addresses and options break at their own separators, code
        // nowhere with a hyphen.
        {"names and code",
         repeated("edit <code>/etc/environment</code> from ftp.debian.org or debian-user@lists.debian.org with "
                  "--architecture and <code>dpkg-buildpackage</code> ", 3),
         "", "en", {18, 26}},
        // Chinese marks: an opening mark never ends a line before a Latin
        // word, a closing mark never begins one, even after a space.
        {"Chinese marks around Latin words",
         repeated("\u4F8B\u5982\uFF08\u5982\uFF1A\u300Cunstable release\u300D\uFF09\u548C UTF-8 \uFF0C\u4FDD\u7559"
                  "\u201C<code>sda3</code>\u201D\u3002", 4),
         "", "zh-CN", {18, 26}},
        // Full-width closing marks after a space, past a link's end: they
        // hang, or the character before them goes down with them.
        {"full-width closing marks after a link and a space",
         repeated("\u53C2\u89C1 <a href=\"#t\">\u67E5\u627E\u66F4\u6539\u7684\u6587\u4EF6</a> "
                  "\uFF09\u3002\u6CE8\u610F\u8FD9\u4E9B ", 4),
         "", "zh-CN", {18, 26}},
        // A justified line that ends in Latin text after a wide character
        // ends at the column's edge: the word space after its last wide
        // character is a gap the slack is shared over, counted once.
        {"Latin words after a wide character in a justified line",
         repeated("参见 → https://www.iana.org/assignments/service-names-port-numbers/ for the port "
                  "numbers → see ", 4),
         "", "zh-CN", {18, 26}},
        // Marks around a code run's end: "..." in the code, the quote and
        // full stop after it, and a path's "." or ".." after a space.
        {"marks on both sides of a code run's end",
         repeated("par exemple \"<tt>if [ -x /bin/foo ]; ...</tt>\" et non pas \"<tt>if test -x /bin/foo; "
                  "...</tt>\". ", 3),
         "", "fr", {18, 26}},
        {"a path's dots in code after a space",
         repeated("каталог <code>..</code> (две точки), "
                  "текущий - <code>.</code> (одна). cd .. then ", 4),
         "", "ru", {18, 26}},
        {"a link ending in a closing quote, a parenthesis and a full stop after it", "",
         " (see <a href=\"#t\">Abschnitt 6.2.7, \u201EAutomatisch installierte Pakete nachverfolgen\u201C</a>). For",
         "de", {18, 26}},
        // A hyphen may be wider than the letters it takes the place of (a
        // dotless i here): it never passes the column.
        {"hyphens in place of narrower letters",
         repeated("Vorgangsbearbeitungsbeschleunigungsma\u0131\u0131nahmen zur Ausbildung "
                  "m\u0131tte\u0131lungsbed\u0131rft\u0131g ", 4),
         "", "de", {18, 26}},
        // A table of contents' entries with no space between a word and the
        // next entry's link: the page's end there splits no word.
        {"a word right before a link's number", "",
         repeated("Unterst\u00FCtzung f\u00FCr SSL hinzuf\u00FCgen<a href=\"#x\">11.2.3. Apache</a>", 3), "de",
         {18, 26}},
        // A quote right after a wide character, or after a wide comma, and a
        // Latin word after it: the mark stays with the wide character and the
        // row breaks after it, as the engine breaks the line.
        {"a narrow mark after a wide character, a Latin word after it",
         repeated(" \u3067\u4EE3\u66FF\u3067\u304D\u3001\"cd ./source;\" \u3092\u524A\u9664\u3059\u308B"
                  " \u3067\u4EE3\u66FF\u3067\u304D\"<code>cd ./source;</code>\" \u3092\u524A\u9664", 3),
         "", "ja", {18, 26}},
        // Closing marks that hang past the row's end and go on in the runs
        // after it (a code run's "." between quotes; wide marks split by a
        // link's end and a bold run) are one run of marks: past one cell
        // none of them hangs.
        {"code in ASCII quotes in Japanese text",
         repeated(" \"<code>.</code>\" \u3092\u542B\u3080\u3059\u3079\u3066\u306E\u4F8B\u3067 \"<code>.</code>\" "
                  "\u3092\u7D76\u5BFE\u30D1\u30B9\u306E\n\"<code>/path/to/source/foo</code>\" "
                  "\u3067\u4EE3\u66FF\u3067\u304D\u3001\"<code>cd\n./source;</code>\" "
                  "\u3092\u524A\u9664\u3059\u308B\u3053\u3068\u304C\u3067\u304D\u307E\u3059\u3002", 3),
         "", "ja", {18, 26}},
        {"wide closing marks in three runs after a link",
         repeated("\u4F8B\u3067<a href=\"#t\">\u300C\u7D76\u5BFE</a>\u300D<b>\u3002</b>\u300D"
                  "\u3092\u524A\u9664\u3059\u308B\u3053\u3068 ", 4),
         "", "ja", {18, 26}},
        // Quotes in Chinese text are a full cell, around an English title too.
        {"an English title quoted in Chinese text",
         repeated("参见第 1.3.3.1 节 “Existing Debian Sub-Projects and Blends”，"
                  "然后 ", 4),
         "", "zh-CN", {18, 26}},
    };
    TempDir folder;
    MessageCapture capture;
    for (const auto& c : cases) {
        for (int size : c.sizes) {
            LaidOutBook book(oneChapterEpub(folder, atEveryPlace(c.text, c.after), c.language), size);
            ASSERT_TRUE(book.parsed()) << book.information;
            const Reading r = readThrough(book);
            const std::string where = std::string(c.why) + ", size " + std::to_string(size);
            EXPECT_EQ(r.broken, 0) << where;
            EXPECT_EQ(r.cutShort, 0) << where << ": " << r.firstCutShort;
            EXPECT_EQ(r.headStarts, 0) << where << ": " << r.firstHead;
            EXPECT_EQ(r.splitWords, 0) << where << ": " << r.firstSplit;
            EXPECT_EQ(r.badHyphens, 0) << where << ": " << r.firstBadHyphen;
            EXPECT_EQ(r.wideQuotes, 0) << where << ": " << r.firstWideQuote;
            EXPECT_EQ(r.apostropheSplits, 0) << where;
            EXPECT_EQ(r.nameHyphens, 0) << where << ": " << r.firstNameHyphen;
            EXPECT_EQ(r.openAtEnd, 0) << where << ": " << r.firstOpenAtEnd;
            EXPECT_EQ(r.closeAtStart, 0) << where << ": " << r.firstCloseAtStart;
            EXPECT_EQ(r.pastColumn, 0) << where << ": " << r.firstPastColumn;
        }
    }
}

TEST(ReaderPagesTest, ANarrowColumnBreaksAWordOnlyWhenItAloneDoesNotFit)
{
    // A column of 120 px at a large text size: a short word that fits on the
    // next line goes there whole; a word wider than the line breaks at its
    // dictionary's point with a hyphen.
    TempDir folder;
    MessageCapture capture;
    for (int size : {22, 26}) {
        LaidOutBook book(oneChapterEpub(folder, repeated("<h2>5. Overview of tools</h2><p>A short word of text.</p>", 8),
                                        "en"),
                         size, PageIndexService::SinglePage, QSize(160, 800));
        ASSERT_TRUE(book.parsed()) << book.information;
        ASSERT_EQ(book.area.readWidth, 120);
        const Reading r = readThrough(book);
        EXPECT_EQ(r.broken, 0) << size;
        EXPECT_EQ(r.badHyphens, 0) << size << ": " << r.firstBadHyphen;
        for (const char* split : {"\nf tools", "\nf\n", "Overv", "\niew"}) {
            EXPECT_EQ(r.all.find(split), std::string::npos) << split << " at size " << size << ":\n" << r.all;
        }
        EXPECT_NE(r.all.find("Over-\nview"), std::string::npos) << size << ":\n" << r.all;
    }
}

TEST(ReaderPagesTest, APictureInARowOfTextTakesTheRowToTheNextPage)
{
    // A picture taller than a line at the end of a row of text, as a callout
    // mark ends each line of a listing: where it no longer fits on the page
    // the whole row goes to the next one, as the engine lays the row out.
    std::string body;
    for (int k = 0; k < 80; ++k) {
        body += "<p>" + repeated("a", k % 40) + " " + repeated("words ", 3 + k % 7) +
                "<span><img src=\"mark.png\" alt=\"1\"/></span> " + repeated("more ", k % 3) + "</p>";
    }
    // The header of a PNG picture of 24 x 60 pixels.
    const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) +
                            std::string("\0\0\0\x18\0\0\0\x3C\x08\x06\0\0\0\0\0\0\0", 17);
    TempDir folder;
    MessageCapture capture;
    for (int size : {18, 30}) {
        const std::string path = ZipFixture::epub("OEBPS/content.opf")
                                     .deflated("OEBPS/content.opf",
                                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
                                               "<metadata/><manifest>"
                                               "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"
                                               "<item id=\"m\" href=\"mark.png\" media-type=\"image/png\"/></manifest>"
                                               "<spine><itemref idref=\"c\"/></spine>\n</package>\n")
                                     .deflated("OEBPS/c.xhtml",
                                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title>"
                                               "</head>\n<body>\n" + body + "</body></html>\n")
                                     .deflated("OEBPS/mark.png", png)
                                     .writeTo(folder.file("pictures.epub"));
        LaidOutBook book(path, size);
        ASSERT_TRUE(book.parsed()) << book.information;
        const Reading r = readThrough(book);
        EXPECT_EQ(r.broken, 0) << size;
        EXPECT_EQ(r.cutShort, 0) << size;
    }
}

TEST(ReaderPagesTest, ChineseAndJapaneseWithLatinWordsTablesAndHeadingsKeepTheLineRules)
{
    // Shapes of Chinese and Japanese books with embedded Latin words, met at
    // every place of a row and at a page's end, single pages and spreads.
    const struct {
        const char* why;
        std::string before;
        std::string text;
    } cases[] = {
        {"a 、 after a Latin word at the line's end", "中文",
         "红帽公司 Red Hat、作为 IBM 子公司的一部分，提供 Linux 发行版、OpenShift 与 Ansible。"},
        {"a Latin word in quotes between Chinese marks", "日本語",
         "「Debian」、「Ubuntu」と「Fedora」は、Linux ディストリビューションです。"},
        {"a numbered heading at a page's end", "中文",
         "</p><h2>5.4. 通用设置</h2><p>通用设置的说明文字，包括 Latin words 和中文。"},
        {"a table cell's last line", "中文",
         "</p><table><tr><td>安装 Red Hat Enterprise Linux、配置 networking 之后，重启系统。</td>"
         "<td>通用设置 general settings、高级设置</td></tr></table><p>表格之后的文字。"},
        {"a picture between Chinese lines", "中文",
         "</p><p>图片<img src=\"none.png\" alt=\"图\"/>之后的文字 Linux、Ansible。"},
        {"numbers and Latin words ending a run, Chinese beginning the next, as in a table of contents", "中文",
         repeated("1.6.3. <a href=\"#t\">迁移至测试</a> <b>Debian</b>的 <code>apt</code><span>软件包</span>", 8)},
    };
    TempDir folder;
    MessageCapture capture;
    for (const auto& c : cases) {
        for (const auto mode : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
            for (int size : {18, 26}) {
                LaidOutBook book(oneChapterEpub(folder, atEveryPlace(c.before, c.text), "zh-CN"), size, mode,
                                 QSize(mode == PageIndexService::DoublePage ? 2000 : 1000, 800));
                ASSERT_TRUE(book.parsed()) << book.information;
                const Reading r = readThrough(book);
                const std::string where = std::string(c.why) + ", size " + std::to_string(size) + ", mode " +
                                          std::to_string(mode);
                EXPECT_EQ(r.broken, 0) << where;
                EXPECT_EQ(r.headStarts, 0) << where << ": " << r.firstHead;
                EXPECT_EQ(r.cutShort, 0) << where;
                EXPECT_EQ(r.splitWords, 0) << where << ": " << r.firstSplit;
                EXPECT_EQ(r.badHyphens, 0) << where << ": " << r.firstBadHyphen;
                EXPECT_EQ(r.touching, 0) << where << ": " << r.firstTouching;
            }
        }
    }
}

TEST(ReaderPagesTest, AChapterWithAnXmlErrorIsReadToItsEnd)
{
    TempDir folder;
    MessageCapture capture;
    LaidOutBook book(oneChapterEpub(folder, "<p>Before the table.</p>\n"
                                            "<table><colgroup><col width=\"50%\"></colgroup>"
                                            "<tr><td>Cell text</td></tr></table>\n"
                                            "<p>After the table, the chapter goes on.</p>\n"),
                     18);
    ASSERT_TRUE(book.parsed()) << book.information;
    EXPECT_NE(book.information.find("read again as HTML"), std::string::npos) << book.information;
    std::string all;
    for (const std::string& page : book.pageTexts()) all += page;
    EXPECT_NE(all.find("After the table, the chapter goes on."), std::string::npos) << all;
    // What came before the error is there once.
    const std::size_t before = all.find("Before the table.");
    ASSERT_NE(before, std::string::npos);
    EXPECT_EQ(all.find("Before the table.", before + 1), std::string::npos);
}

TEST(ReaderPagesTest, ABlockFrameEndsWithItsBlock)
{
    TempDir folder;
    MessageCapture capture;
    // The paragraphs after the frame have a background of the same brightness.
    LaidOutBook book(oneChapterEpub(folder, "<pre style=\"border:1px solid #000000;background-color:#ccffcc\">"
                                            "code line</pre>\n"
                                            "<p style=\"background-color:#ffffff\">After the code.</p>\n"
                                            "<p style=\"background-color:#ffffff\">More after it.</p>\n"),
                     18);
    ASSERT_TRUE(book.parsed()) << book.information;
    ASSERT_TRUE(book.layOut(0));
    const TextLine* code = nullptr;
    const TextLine* after = nullptr;
    for (const TextLine* line : book.left()->lines) {
        if (line->getText().find("code line") != std::string::npos) code = line;
        if (line->getText().find("After the code.") != std::string::npos) after = line;
    }
    ASSERT_NE(code, nullptr);
    ASSERT_NE(after, nullptr);
    ASSERT_TRUE(code->blockRect);
    EXPECT_LT((*code->blockRect)[3], after->top) << "the frame ends above the next paragraph";
    EXPECT_TRUE(after->blockRect) << "the next paragraphs have a frame of their own";
}

}  // namespace
