/*
 * Runs TxtService over small books in a temporary folder and checks what init leaves on disk:
 * numbered chapter files and a catalog of title;file lines. The first init converts the book and
 * may return while chapter files are still being written, so tests call finishConversion before
 * reading them. A later service finds the catalog and loads its titles from there. readModel hands
 * the chapters to a shared BookModel, which clear removes again. The last tests reach the limits
 * of the scan: crowded headings merge, and a chapter too large for one block is cut into parts.
 */
#include "core/parse/txt/TxtService.h"

#include "core/foundation/block/TextModel.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookStructService.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/pipeline/ParseThreadPool.h"
#include "tests/core/parse/txt/TxtBookFixture.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeLocalService.h"
#include "tests/support/PoolThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(TxtServiceHeadingTest, DetectsChapterHeadings)
{
    // The digit limits depend on what surrounds the number. After 第 three digits pass (第123卷) and
    // four fail (第1234章). A bare number may have four digits before a dot (1234.) but two before
    // 卷, so 12卷 passes and 123卷 fails. 第一百章 fails at the very start of a line, yet passes behind a
    // single space, where the looser rule for later bytes applies.
    const struct {
        std::string line;
        bool heading;
    } cases[] = {
        {"第3章", true}, {"第12节", true}, {"第十二章", true}, {"第123卷", true}, {"第1 ", true},
        {"第一篇 远行", true}, {"一、", true}, {"1.", true}, {"12、", true}, {"1234.", true},
        {"3卷", true}, {"12卷", true}, {"上篇 风起", true}, {"下卷", true}, {"第一卷\r", true},
        // 第 and a measure word after the first byte, in either order
        {" 第一百章", true}, {"正文 第一百章", true}, {"序章 第", true},
        // 笔 shares the first two bytes of 第
        {"笔记 第三章", true}, {"笔笔章", false},
        {"第1234章", false}, {"12345.", false}, {"第一百章", false}, {"123卷", false}, {"第1", false},
        {"第 一章", false}, {"卷一 第", false}, {"正文", false}, {"", false}, {"上", false}, {"\xE7", false},
        // the 60-byte limit comes first
        {"第一章" + std::string(51, 'a'), true}, {"第一章" + std::string(52, 'a'), false},
    };
    // 第一章 takes nine bytes, so 51 more letters reach exactly 60 and pass, while 52 give 61 and
    // fail although the line starts like a heading.
    for (const auto& c : cases) {
        EXPECT_EQ(TxtService::checkISDirectory(c.line), c.heading) << c.line;
    }
}

// A book with a preamble, two headings in a row, escapes, a CR and indented lines.
const std::string LayoutBook =
    "preamble line one\n"
    "  second & <tag> line\r\n"
    "\n"
    "第一章 开端\n"
    "第二章 继续\n"
    "  正文内容\n"
    "\xE3\x80\x80全角缩进\n"
    " 第一百章\n"
    "   \n"
    "尾声\n";

// Three headings give four chapters, because the text before the first heading becomes a chapter
// of its own under the title 开始. A heading followed at once by another still gets a file, holding
// just its h1.
TEST(TxtServiceTest, ConvertsAtHeadingsIntoChapterFilesAndCatalog)
{
    TxtBookFixture fixture(LayoutBook);
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;
    service->finishConversion();

    // The book has a space before 第一百章. That space lets the line pass as a heading, and the title
    // then drops it.
    const std::vector<std::string> titles = {"开始", "第一章 开端", "第二章 继续", "第一百章"};
    EXPECT_EQ(service->getChapterTitles(), titles);
    EXPECT_EQ(service->getChapterFileNames(),
              (std::vector<std::string>{"book/book_1.html", "book/book_2.html", "book/book_3.html",
                                        "book/book_4.html"}));
    EXPECT_EQ(fixture.catalog(),
              "开始;book/book_1.html\n第一章 开端;book/book_2.html\n"
              "第二章 继续;book/book_3.html\n第一百章;book/book_4.html\n");

    // An empty line gives no paragraph, as the preamble's third line shows, whereas the line of
    // three spaces in the last chapter does give one.
    const std::string head = templateBytes() + "\n";
    // The preamble's first line is its heading; & < > escaped, the CR kept.
    EXPECT_EQ(fixture.chapter(1), head
                                      + "<h1>preamble line one</h1>\n"
                                        "<p>second &amp; &lt;tag&gt; line\r</p>\n"
                                        "</body></html>");
    EXPECT_EQ(fixture.chapter(2), head + "<h1>第一章 开端</h1>\n</body></html>");
    // Leading ASCII spaces go, the ideographic space stays.
    EXPECT_EQ(fixture.chapter(3), head
                                      + "<h1>第二章 继续</h1>\n<p>正文内容</p>\n"
                                        "<p>\xE3\x80\x80全角缩进</p>\n</body></html>");
    // A line of spaces only is kept whole.
    EXPECT_EQ(fixture.chapter(4), head + "<h1>第一百章</h1>\n<p>   </p>\n<p>尾声</p>\n</body></html>");

    for (int n = 1; n <= 4; ++n) {
        std::string error;
        EXPECT_TRUE(isWellFormedXml(fixture.chapter(n), error)) << "chapter " << n << ": " << error;
    }
}

TEST(TxtServiceTest, BookStartingWithHeadingHasNoPreambleChapter)
{
    // No text comes before the first heading, so there is no 开始 entry and file 1 belongs to 第1章.
    // The last line has no line feed and must still reach its chapter.
    TxtBookFixture fixture("第1章 起\n甲\n第2章 承\n乙");
    auto service = fixture.service();
    ASSERT_TRUE(service->init());
    service->finishConversion();
    EXPECT_EQ(service->getChapterTitles(), (std::vector<std::string>{"第1章 起", "第2章 承"}));
    EXPECT_EQ(fixture.chapter(2), templateBytes() + "\n<h1>第2章 承</h1>\n<p>乙</p>\n</body></html>");
}

TEST(TxtServiceTest, EmptyBookGivesOnePreambleEntryWithoutFile)
{
    TxtBookFixture fixture("");
    auto service = fixture.service();
    ASSERT_TRUE(service->init());
    service->finishConversion();
    // The catalog names book_1.html although no such file is created, so an entry in the catalog
    // is no proof that its file exists.
    EXPECT_EQ(fixture.catalog(), "开始;book/book_1.html\n");
    EXPECT_FALSE(fs::exists(fixture.bookFolder() + "/book_1.html"));
}

TEST(TxtServiceTest, SecondOpenReadsTheCatalogOnly)
{
    TxtBookFixture fixture(LayoutBook);
    std::vector<std::string> titles;
    {
        // finishConversion is not called here. The test counts on the end of this scope to have
        // the chapter files done; one written later would carry a fresh time and upset the
        // comparison below.
        auto first = fixture.service();
        ASSERT_TRUE(first->init());
        titles = first->getChapterTitles();
    }
    // Moving the file times back a day makes a rewrite visible even when it puts back the same
    // bytes, which the snapshot alone might not show.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& entry : fs::directory_iterator(fixture.bookFolder())) {
        fs::last_write_time(entry.path(), past);
    }
    const auto before = snapshot(fixture.cacheFolder());
    // The book file itself is not needed any more.
    fs::remove(fixture.book.path);

    ScopedCapturingLogger capture;
    auto second = fixture.service();
    ASSERT_TRUE(second->init()) << fixture.information;
    EXPECT_EQ(second->getChapterTitles(), titles);
    EXPECT_EQ(snapshot(fixture.cacheFolder()), before);
    for (const auto& entry : fs::directory_iterator(fixture.bookFolder())) {
        EXPECT_EQ(fs::last_write_time(entry.path()), past) << entry.path();
    }
    // The two messages tell the routes apart: one successful load and no parse message mean that
    // the second init did not convert.
    EXPECT_EQ(capture.log().count("loadSummarize success !!"), 1u);
    EXPECT_EQ(capture.log().count("parse : "), 0u);
}

TEST(TxtServiceTest, LinesOfAnyLengthConvert)
{
    const std::string longLine(200000, 'x');
    // 开头 becomes the h1 of the first chapter, whose catalog title is still 开始. The 200000-byte
    // line must come out as one paragraph, not broken where a read buffer happens to end.
    TxtBookFixture fixture("开头\n" + longLine + "\n第二章 后来\n结尾\n");
    auto service = fixture.service();
    ASSERT_TRUE(service->init());
    service->finishConversion();
    EXPECT_EQ(service->getChapterTitles(), (std::vector<std::string>{"开始", "第二章 后来"}));
    EXPECT_NE(fixture.chapter(1).find("<p>" + longLine + "</p>"), std::string::npos);
    EXPECT_NE(fixture.chapter(2).find("<p>结尾</p>"), std::string::npos);
}

TEST(TxtServiceTest, UnopenableBookFailsAndWritesNothing)
{
    // The fixture writes the book and the test then removes it, so init has a proper path with no
    // file behind it. The cache must stay as it was: a catalog left by a failed init could be
    // taken by the next open for a finished conversion.
    TxtBookFixture fixture("第一章\n");
    fs::remove(fixture.book.path);
    const auto before = snapshot(fixture.cacheFolder());
    auto service = fixture.service();
    EXPECT_FALSE(service->init());
    EXPECT_EQ(fixture.information, "Open file fail : " + fixture.book.path);
    EXPECT_EQ(snapshot(fixture.cacheFolder()), before);
    EXPECT_FALSE(fixture.catalogExists());
}

TEST(TxtServiceTest, UnreadableBookFailsWithoutCatalog)
{
    TxtBookFixture fixture("");
    fs::remove(fixture.book.path);
    // On POSIX systems a folder can be opened for reading, but reading bytes from it fails.
    // Putting one in the book's place therefore reaches the read error instead of the open error
    // of the test before.
    fs::create_directories(fixture.book.path);
    auto service = fixture.service();
    EXPECT_FALSE(service->init());
    EXPECT_EQ(fixture.information, "Read file fail : " + fixture.book.path);
    EXPECT_FALSE(fixture.catalogExists());
}

TEST(TxtServiceTest, MissingTemplateFailsAndWritesNothing)
{
    TxtBookFixture fixture("第一章\n正文\n");
    // The book itself is good, so the failure comes from the template alone. The unchanged
    // snapshot shows that a missing template leaves no chapter or catalog behind.
    fixture.xhtmlTemplate = fixture.dir.file("missing.temp");
    const auto before = snapshot(fixture.cacheFolder());
    auto service = fixture.service();
    EXPECT_FALSE(service->init());
    EXPECT_EQ(fixture.information, "Open template fail : " + fixture.xhtmlTemplate);
    EXPECT_EQ(snapshot(fixture.cacheFolder()), before);
}

// A chapter file that cannot be written costs the catalog only: the open
// parses the chapter from memory, and the next open converts again.
TEST(TxtServiceTest, UnwritableChapterIsParsedFromMemoryAndLeavesNoCatalog)
{
    TxtBookFixture fixture("第一章\n正文\n");
    // The service does not make this folder again, as the check further down confirms, so writing
    // the chapter file has to fail while the book can still be read.
    fs::remove_all(fixture.bookFolder());
    ScopedCapturingLogger capture;
    TxtService service(&fixture.book, templatePath(), fixture.client.get(), Mac, &fixture.information, false);
    ASSERT_TRUE(service.init()) << fixture.information;
    EXPECT_EQ(service.readModel(0, true), ParseResult::Success) << fixture.information;
    EXPECT_EQ(capture.log().count(" writeFile fail : " + fixture.cacheFolder() + "/book/book_1.html"), 1u);
    EXPECT_FALSE(fs::exists(fixture.bookFolder()));
    // readModel has put the model in the store that BookModel shares across the process. clear
    // takes it out again, so later tests do not meet it.
    service.clear();
}

TEST(TxtServiceTest, ChapterFilesAreWrittenBesideTheConversionByAWaitingParseThread)
{
    // The shared pool has a thread waiting, as after any open of a book.
    ASSERT_TRUE(PoolThreads::keepWaiting(ParseThreadPool::shared(), 1));
    std::string text;
    for (int chapter = 1; chapter <= 6; ++chapter) {
        text += "第" + std::to_string(chapter) + "章\n";
        for (int line = 0; line < 200; ++line) {
            text += "一行文字 & more " + std::to_string(line) + "\n";
        }
    }
    {
        TxtBookFixture fixture(text);
        auto service = fixture.service();
        ASSERT_TRUE(service->init()) << fixture.information;
        // Once the conversion is done the thread goes back to the pool, where
        // the parse that follows looks for it, even before the files are waited for.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The deadline keeps a thread that never comes back from hanging the test: after a minute
        // the loop ends and the check below fails instead.
        while (ParseThreadPool::shared().waiting() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(ParseThreadPool::shared().waiting(), 1);
        service->finishConversion();
        ASSERT_EQ(service->getChapterFileNames().size(), 6u);
        const std::string head = templateBytes() + "\n";
        for (int chapter = 1; chapter <= 6; ++chapter) {
            const std::string number = std::to_string(chapter);
            // The expected chapter is built line by line from the same counters as the book. A
            // line lost, repeated or written to another chapter's file by a different thread
            // therefore shows as a difference.
            std::string expected = head + "<h1>第" + number + "章</h1>\n";
            for (int line = 0; line < 200; ++line) {
                expected += "<p>一行文字 &amp; more " + std::to_string(line) + "</p>\n";
            }
            EXPECT_EQ(fixture.chapter(chapter), expected + "</body></html>") << chapter;
        }
        EXPECT_TRUE(fixture.catalogExists());
    }
    {
        TxtBookFixture fixture(text);
        // With the folder gone no chapter can be written, yet init still succeeds. One message has
        // to come out, naming book_1.html, so the failures of several threads must be brought into
        // chapter order before one is reported.
        fs::remove_all(fixture.bookFolder());
        ScopedCapturingLogger capture;
        auto service = fixture.service();
        EXPECT_TRUE(service->init()) << fixture.information;
        service->finishConversion();
        // The first path in chapter order, whichever thread failed first.
        EXPECT_EQ(capture.log().count(" writeFile fail : "), 1u);
        EXPECT_EQ(capture.log().count(" writeFile fail : " + fixture.cacheFolder() + "/book/book_1.html"), 1u);
        EXPECT_FALSE(fs::exists(fixture.bookFolder()));
    }
}

TEST(TxtServiceTest, TitleWithSemicolonSurvivesTheCatalog)
{
    TxtBookFixture fixture("第一章;风云\n甲\n第二章 ;;\n乙\n", "a;b.txt");
    {
        auto first = fixture.service();
        ASSERT_TRUE(first->init());
    }
    // The catalog does not escape semicolons. In the second line the first two belong to the title
    // 第二章 ;;, the third separates, and the rest are part of a;b/a;b_2.html. Splitting at the first
    // or at the last semicolon would give a wrong title, and the second open below has to get both
    // parts back.
    EXPECT_EQ(fixture.catalog(), "第一章;风云;a;b/a;b_1.html\n第二章 ;;;a;b/a;b_2.html\n");
    auto second = fixture.service();
    ASSERT_TRUE(second->init()) << fixture.information;
    EXPECT_EQ(second->getChapterTitles(), (std::vector<std::string>{"第一章;风云", "第二章 ;;"}));
    EXPECT_EQ(second->getChapterFileNames(), (std::vector<std::string>{"a;b/a;b_1.html", "a;b/a;b_2.html"}));
}

TEST(TxtServiceTest, ChaptersLargerThanTheReadAndWritePiecesComeOutWhole)
{
    // Lines of every length up to a few hundred bytes, with markup and CR LF
    // ends, over many times the pieces the book is read and written in.
    std::string book = "第一章 长\n";
    std::string chapter = templateBytes() + "\n<h1>第一章 长</h1>\n";
    // The periods 331, 26, 7 and 3 share no factor, so length, letter, markup and line end keep
    // meeting in new combinations and at new buffer offsets. For i = 0 all the special cases meet:
    // the book gets 行 a&b <i> with CR LF, and the chapter gets 行 a&amp;b &lt;i&gt; with the CR
    // kept inside the paragraph. The 行 at the end of each text keeps a line from being empty when
    // the run of letters has length zero.
    for (int i = 0; i < 6000; ++i) {
        const std::string text = std::string(static_cast<std::size_t>(i % 331), static_cast<char>('a' + i % 26)) + "行";
        const bool markup = i % 7 == 0;
        const bool crlf = i % 3 == 0;
        book += text + (markup ? " a&b <i>" : "") + (crlf ? "\r\n" : "\n");
        chapter += "<p>" + text + (markup ? " a&amp;b &lt;i&gt;" : "") + (crlf ? "\r" : "") + "</p>\n";
    }
    chapter += "</body></html>";
    book += "第二章\n尾";
    // Guards the point of the test: should the loop above be changed to give a small book, this
    // stops it from passing without crossing many pieces.
    ASSERT_GT(book.size(), 1000000u);
    TxtBookFixture fixture(book);
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;
    service->finishConversion();
    EXPECT_EQ(service->getChapterTitles(), (std::vector<std::string>{"第一章 长", "第二章"}));
    // Compared with == inside EXPECT_TRUE so that a mismatch does not print two texts of about a
    // megabyte each.
    EXPECT_TRUE(fixture.chapter(1) == chapter) << "chapter 1 differs";
    EXPECT_EQ(fixture.chapter(2), templateBytes() + "\n<h1>第二章</h1>\n<p>尾</p>\n</body></html>");
}

TEST(TxtServiceTest, ByteOrderMarkIsDropped)
{
    // With the mark left in place the line could still pass as a heading, since 第 and 章 may come
    // after the first byte. The title check is what notices the three extra bytes.
    TxtBookFixture fixture("\xEF\xBB\xBF第一章 开篇\n正文\n");
    auto service = fixture.service();
    ASSERT_TRUE(service->init());
    service->finishConversion();
    EXPECT_EQ(service->getChapterTitles(), (std::vector<std::string>{"第一章 开篇"}));
    EXPECT_EQ(fixture.chapter(1), templateBytes() + "\n<h1>第一章 开篇</h1>\n<p>正文</p>\n</body></html>");
}

TEST(TxtServiceTest, BytesThatAreNotUtf8TextAreCleanedAndNothingIsCutShort)
{
    // GBK bytes, an overlong form, an encoded surrogate, U+FFFF, a cut-off
    // sequence, control bytes and a zero byte: each would stop an XML reader.
    const std::string book = std::string("第一章 开始\n")
        + "\xC4\xE3\xBA\xC3 gbk\n"
        + "over\xC0\xAFlong\n"
        + "sur\xED\xA0\x80rogate\n"
        + "non\xEF\xBF\xBF" "char\n"
        + "cut\xE4\xB8\n"
        + "ctl\x01\x1B\x7F" + std::string(1, '\0') + "end\n"
        + "emoji \xF0\x9F\x98\x80 ok\n"
        + "最后一行\n";
    ScopedCapturingLogger capture;
    TxtBookFixture fixture(book);
    auto service = fixture.service();
    ASSERT_TRUE(service->init());
    service->finishConversion();
    const std::string chapter = fixture.chapter(1);
    std::string error;
    EXPECT_TRUE(isWellFormedXml(chapter, error)) << error;
    // The GBK line comes out as plain gbk: its four bytes are dropped and the space after them
    // goes too, so cleaning must come before leading spaces are trimmed. Byte 7F stays because XML
    // 1.0 permits it, while 01, 1B and zero are removed. The literal is split after \x7F because
    // the hex escape would otherwise take in the e of end.
    for (const char* paragraph : {"<p>gbk</p>", "<p>overlong</p>", "<p>surrogate</p>", "<p>nonchar</p>",
                                  "<p>cut</p>", "<p>ctl\x7F" "end</p>", "<p>emoji \xF0\x9F\x98\x80 ok</p>",
                                  "<p>最后一行</p>"}) {
        EXPECT_NE(chapter.find(paragraph), std::string::npos) << paragraph;
    }
    // The message comes once for the whole book and ends in the number of lines that lost bytes,
    // not the number of bytes. Here the lines gbk, over, sur, non, cut and ctl make six.
    EXPECT_EQ(capture.log().count("parse dropped bytes that are not valid text, lines : "), 1u);
    for (const std::string& line : capture.log().lines()) {
        if (line.find("parse dropped bytes") != std::string::npos) {
            EXPECT_EQ(line.back(), '6') << line;
        }
    }
}

TEST(TxtServiceHelpersTest, CharactersNumeralsAndAFileWithoutATitleLine)
{
    for (const char* numeral : {"一", "十", "0", "9"}) {
        EXPECT_TRUE(TxtService::containsKey(numeral)) << numeral;
    }
    // The whole string must be one numeral, so 12 is refused although both its digits pass alone.
    // 百 is not among the numerals, which agrees with 第一百章 being refused in the heading table.
    for (const char* other : {"百", "a", "", "12"}) {
        EXPECT_FALSE(TxtService::containsKey(other)) << other;
    }

    // Characters of one, two, three and four bytes, then the first byte of a three-byte character
    // with nothing after it. getWord returns the index of the next character, so the loop goes 0,
    // 1, 3, 6, 10, 11. The last step must stop at the size of 11 and not at 13, or the walk would
    // leave the string.
    const std::string text = "a\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80\xE4";
    std::string word;
    std::vector<std::string> words;
    for (std::size_t index = 0; index < text.size();) {
        index = TxtService::getWord(index, word, text);
        words.push_back(word);
    }
    // A character cut off at the end gives what is left of it.
    EXPECT_EQ(words, (std::vector<std::string>{"a", "\xC3\xA9", "\xE4\xB8\x80", "\xF0\x9F\x98\x80", "\xE4"}));
    // At the end of the text the index comes back unchanged and the word is emptied, so a caller
    // does not see the previous character again.
    EXPECT_EQ(TxtService::getWord(text.size(), word, text), text.size());
    EXPECT_EQ(word, "");

    EXPECT_EQ(TxtService::countWordWidth('a'), 1);
    EXPECT_EQ(TxtService::countWordWidth(0xC3), 2);
    EXPECT_EQ(TxtService::countWordWidth(0xE4), 3);
    EXPECT_EQ(TxtService::countWordWidth(0xF0), 4);
    // A continuation byte cannot start a character. Giving it width one lets a walk over broken
    // text still move forward.
    EXPECT_EQ(TxtService::countWordWidth(0x80), 1);
    EXPECT_EQ(TxtService::deleteBlank(" a b "), " a b ");

    // Every line a paragraph line, after the template of the last conversion.
    TxtBookFixture fixture("第一章\n");
    auto service = fixture.service();
    ASSERT_TRUE(service->init());
    const std::string path = fixture.dir.file("plain.html");
    ASSERT_TRUE(service->writeFile({"one & two", "three"}, path));
    EXPECT_EQ(TempDir::read(path), templateBytes() + "\n<p>one &amp; two</p>\n<p>three</p>\n</body></html>");
    // No lines is a success that creates no file, which matches the empty book above: an entry in
    // the catalog and nothing on disk.
    EXPECT_TRUE(service->writeFile({}, fixture.dir.file("none.html")));
    EXPECT_FALSE(fs::exists(fixture.dir.file("none.html")));
}

TEST(TxtServiceTest, TitlesOfACrlfBookKeepNoCarriageReturn)
{
    // Titles lose the carriage return that paragraph lines keep. The catalog check matters as
    // well, since a return stored there would come back in the titles of the next open.
    TxtBookFixture fixture("第一章 开端\r\n正文\r\n第二章\r\n");
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;
    service->finishConversion();
    EXPECT_EQ(service->getChapterTitles(), (std::vector<std::string>{"第一章 开端", "第二章"}));
    EXPECT_EQ(fixture.catalog(), "第一章 开端;book/book_1.html\n第二章;book/book_2.html\n");
}

TEST(TxtServiceTest, CarriageReturnsAloneEndLines)
{
    // The two returns after 正文 enclose an empty line, which gives no paragraph. The last line has
    // no end at all and still arrives in chapter 2.
    TxtBookFixture fixture("第一章 开端\r正文\r\r第二章\r尾声");
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;
    service->finishConversion();
    EXPECT_EQ(service->getChapterTitles(), (std::vector<std::string>{"第一章 开端", "第二章"}));
    const std::string head = templateBytes() + "\n";
    EXPECT_EQ(fixture.chapter(1), head + "<h1>第一章 开端</h1>\n<p>正文</p>\n</body></html>");
    EXPECT_EQ(fixture.chapter(2), head + "<h1>第二章</h1>\n<p>尾声</p>\n</body></html>");
}

TEST(TxtServiceTest, ABareFileNameIsInTheWorkingFolder)
{
    TxtBookFixture fixture("第一章\n正文\n");
    const fs::path before = fs::current_path();
    fs::current_path(fixture.dir.file("books"));
    fixture.book.path = "book.txt";
    auto service = fixture.service();
    // The working folder belongs to the whole process, so the result is stored and checked only
    // after the old folder is back; a failing ASSERT before that would leave later tests in the
    // wrong place. finishConversion also runs before the change back, because the book's path is
    // relative.
    const bool converted = service->init();
    service->finishConversion();
    fs::current_path(before);
    ASSERT_TRUE(converted) << fixture.information;
    EXPECT_EQ(service->getChapterTitles(), std::vector<std::string>{"第一章"});
    EXPECT_EQ(fixture.catalog(), "第一章;book/book_1.html\n");
}

TEST(TxtServiceTest, ARefusedCatalogIsReplacedByANewConversion)
{
    // Line n of a catalog has to be a title, a semicolon and exactly book/book_n.html. These break
    // that with a path that climbs out or is absolute, a number out of step, a different spelling
    // such as 01, extra text at the end, another folder, or a title or file that is empty or
    // absent. In the fourth the first line is good and the second repeats number 1, so one bad
    // line refuses the whole catalog.
    const std::vector<std::string> catalogs = {
        "开始;../../etc/passwd\n",
        "开始;/tmp/book/book_1.html\n",
        "开始;book/book_2.html\n",
        "开始;book/book_1.html\n第二章;book/book_1.html\n",
        "开始;book/book_01.html\n",
        "开始;book/book_1.html.x\n",
        "开始;other/other_1.html\n",
        ";book/book_1.html\n",
        "book/book_1.html\n",
        "开始\n",
        "\n",
        "",
    };
    for (const std::string& catalog : catalogs) {
        // The book's one title is 第一章, which none of the planted catalogs contains. The catalog
        // check below therefore tells a new conversion from one that was kept.
        TxtBookFixture fixture("第一章\n");
        fixture.dir.write("cache/book/book.d", catalog);
        auto service = fixture.service();
        EXPECT_TRUE(service->init()) << catalog;
        service->finishConversion();
        EXPECT_EQ(fixture.information, "") << catalog;
        EXPECT_EQ(service->getChapterFileNames(), std::vector<std::string>{"book/book_1.html"}) << catalog;
        EXPECT_EQ(fixture.catalog(), "第一章;book/book_1.html\n") << catalog;
    }
}

TEST(TxtServiceTest, BookNamesOutsideTheirFolderAreRefused)
{
    // Without the .txt ending the first three names come to nothing, one dot and two dots. As
    // folder names under the cache they would mean the cache folder itself or its parent. The
    // fourth holds a backslash, which some systems read as a path separator.
    for (const std::string fileName : {".txt", "..txt", "...txt", "a\\b.txt"}) {
        TxtBookFixture fixture("第一章\n正文\n", fileName);
        // Takes in the whole temporary folder and not just the cache, because a badly named folder
        // could end up outside the cache.
        const auto before = snapshot(fixture.dir.path());
        auto service = fixture.service();
        EXPECT_FALSE(service->init()) << fileName;
        EXPECT_EQ(fixture.information, "Bad book name : " + fixture.book.path);
        EXPECT_EQ(snapshot(fixture.dir.path()), before) << fileName;
    }
}

// A host whose cache folder carries no trailing "/".
class PlainFolderClient final : public ClientService {
public:
    explicit PlainFolderClient(std::string folder) : folder(std::move(folder))
    {
        area.readWidth = 440;
        area.readHeight = 800;
        area.fontSize = 20;
        area.lineSpace = 10;
        area.wordSpace = 3;
    }
    // The handle is this client's to free. It makes no use of the page index but still has to
    // delete it.
    void finishPart(PageIndexHandle* handle) override { delete handle; }
    void finishAll(bool) override {}
    std::string getCachePath() override { return folder; }
    std::string getBookParseResultCachePath() override { return folder + "/book.p"; }
    std::string getDataPath(const std::string& prefix) override { return folder + "/" + prefix + "book.cache"; }
    LocalService* createLocalService() override { return new FakeLocalService(); }
    ReadAreaConfig* getReadAreaConfig() override { return &area; }
    std::string getMD5(const std::string&) override { return "book"; }
    void setAsynchronous(bool) override {}
    Times* getTimes() override { return nullptr; }

private:
    std::string folder;
    ReadAreaConfig area;
};

TEST(TxtServiceTest, HandsChaptersToTheModelAndBuildsTheCatalog)
{
    for (const bool trailingSlash : {true, false}) {
        TxtBookFixture fixture("前言\n第一章\n甲\n第二章\n乙\n");
        // Declared before the service, so it is destroyed after it; the service is given a plain
        // pointer to it.
        PlainFolderClient plainClient(fixture.cacheFolder());
        // The two clients differ in whether the folder ends in a slash. The expected paths are the
        // same for both, so the service has to end up with exactly one slash between folder and
        // file name. The cast gives both arms of the conditional one pointer type.
        ClientService* client = trailingSlash ? static_cast<ClientService*>(fixture.client.get()) : &plainClient;
        TxtService service(&fixture.book, templatePath(), client, Mac, &fixture.information, false);
        ASSERT_TRUE(service.init()) << fixture.information;
        EXPECT_EQ(service.getCatalogFileName(), "book");
        EXPECT_EQ(service.readModel(0, true), ParseResult::Success);

        BookModel* model = BookModel::getBookModel(&fixture.book);
        const std::string folder = fixture.cacheFolder() + "/book/";
        const std::vector<std::string> expected = {folder + "book_1.html", folder + "book_2.html",
                                                   folder + "book_3.html"};
        // The model receives full paths with the cache folder in front, whereas
        // getChapterFileNames gives them relative to that folder.
        EXPECT_EQ(*model->getHtmlFileNames(), expected);
        for (const std::string& path : expected) {
            EXPECT_TRUE(fs::exists(path)) << path;
        }
        EXPECT_TRUE(fixture.catalogExists());

        // Built twice, as for a model kept in memory: the chapters appear once.
        service.makeCataogs(model);
        service.makeCataogs(model);
        const std::vector<Catalog*>& list = *model->getCatalogList();
        ASSERT_EQ(list.size(), 3u);
        ASSERT_EQ(model->getCatalogRoot()->children.size(), 3u);
        const std::vector<std::string> titles = {"开始", "第一章", "第二章"};
        for (int i = 0; i < 3; ++i) {
            // The flat list and the tree must share their entries: the root's children own them
            // and the list points at the same objects. Equal copies would fail this check.
            EXPECT_EQ(list[i], model->getCatalogRoot()->children[i].get());
            EXPECT_EQ(list[i]->index, i);
            EXPECT_EQ(list[i]->order, i);
            EXPECT_EQ(list[i]->level, 1);
            EXPECT_EQ(list[i]->link, expected[i]);
            EXPECT_EQ(list[i]->title, titles[i]);
        }

        service.clear();
        // findBookModel looks without creating, so null here shows that clear has removed the
        // book's model from the shared store.
        EXPECT_EQ(BookModel::findBookModel(&fixture.book), nullptr);
    }
}

TEST(TxtServiceTest, RunsBehindTheBookTypeDispatch)
{
    BookStructService::registerHandlerFactory(Book::TxtType, [](const BookStructService::HandlerContext& c) {
        return std::make_unique<TxtService>(c.book, c.templatePath, c.client, c.platformType, c.information,
                                            c.debug);
    });
    // The factory is registered for the whole process, and its removal hangs on a destructor so
    // that it happens however the test is left. Being declared first, it runs after the
    // dispatchers in the blocks below are gone.
    struct Unregister {
        ~Unregister() { BookStructService::registerHandlerFactory(Book::TxtType, nullptr); }
    } unregister;

    {
        TxtBookFixture fixture("第一章\n正文\n");
        BookStructService dispatch(&fixture.book, templatePath(), fixture.client.get(), Mac,
                                   &fixture.information, false);
        EXPECT_EQ(dispatch.readModel(0, true), ParseResult::Success);
        EXPECT_EQ(BookModel::getBookModel(&fixture.book)->getHtmlFileNames()->size(), 1u);
        EXPECT_TRUE(dispatch.readMetainfo());
        EXPECT_EQ(dispatch.coverImage(), "");
    }
    {
        TxtBookFixture fixture("第一章\n");
        fs::remove(fixture.book.path);
        BookStructService dispatch(&fixture.book, templatePath(), fixture.client.get(), Mac,
                                   &fixture.information, false);
        // The handler's init returns false for a missing book, and through the dispatch that
        // appears as InitError.
        EXPECT_EQ(dispatch.readModel(0, true), ParseResult::InitError);
        EXPECT_FALSE(fixture.catalogExists());
    }
}

TEST(TxtServiceTest, DebugLogsEveryParagraphAndCatalogLine)
{
    TxtBookFixture fixture("第一章\n甲 & 乙\n");
    ScopedCapturingLogger capture;
    {
        // The argument turns debug logging on. The first service converts and logs each paragraph
        // as written, already escaped and inside its tags; the second finds the catalog and logs
        // the entries it loads.
        auto first = fixture.service(true);
        ASSERT_TRUE(first->init());
    }
    EXPECT_EQ(capture.log().count("txt writeFile content <p>甲 &amp; 乙</p>"), 1u);
    auto second = fixture.service(true);
    ASSERT_TRUE(second->init());
    EXPECT_EQ(capture.log().count(" loadSummarize : directoryName 第一章  file : book/book_1.html"), 1u);
}

TEST(TxtServiceTest, ConvertsSeveralMegabytesQuickly)
{
    std::string book;
    for (int chapter = 1; chapter <= 400; ++chapter) {
        book += "第" + std::to_string(chapter) + "章 标题\r\n";
        for (int line = 0; line < 100; ++line) {
            book += "　　这是一行普通的正文，用来测量转换的速度 & 它的开销。\r\n";
        }
    }
    // One text line takes 83 bytes: 26 characters of three bytes, three for the ampersand with its
    // spaces, and CR LF. 40000 of them give about 3.3 million bytes, just over the 3145728 asked
    // for here, so shortening the sentence would fail this check.
    ASSERT_GT(book.size(), 3u << 20);
    TxtBookFixture fixture(book);
    auto service = fixture.service();
    // Just init is timed, without finishConversion, so the limit covers the time a caller waits
    // for the titles and not the writing of files that may still be going on.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(service->init());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(service->getChapterTitles().size(), 400u);
    // Generous for sanitizer builds; an optimised build takes a few tens of milliseconds.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 3000);
}

} // namespace

namespace {

TEST(TxtServiceTest, HeadingsCloserThanTheirShareMergeIntoOneChapter)
{
    // Every line a heading: twice as many as a book may have chapters.
    std::string book;
    const int lines = static_cast<int>(TxtService::MaxChapters) * 2;
    // The remainder keeps the numbers between 1 and 999. A fourth digit, as in 第1000章, would stop
    // the line from being a heading and spoil the count.
    for (int i = 0; i < lines; ++i) {
        book += "第" + std::to_string(i % 999 + 1) + "章\n";
    }
    TxtBookFixture fixture(book);
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;
    service->finishConversion();
    const std::size_t chapters = service->getChapterTitles().size();
    // The bounds are loose: merging has to bring the count down to about MaxChapters, but must not
    // go so far that fewer than half of that remain.
    EXPECT_LE(chapters, TxtService::MaxChapters + 1);
    EXPECT_GE(chapters, TxtService::MaxChapters / 2);
    // A merged heading stays in its chapter as a line: nothing is lost.
    int kept = 0;
    for (std::size_t n = 1; n <= chapters; ++n) {
        const std::string text = fixture.chapter(static_cast<int>(n));
        // The text 章</ is found where a heading line closes, whether it became an h1 or was merged
        // and written as a paragraph. Adding up both kinds has to give back every line of the
        // book.
        for (std::size_t at = text.find("章</"); at != std::string::npos; at = text.find("章</", at + 1)) {
            ++kept;
        }
    }
    EXPECT_EQ(lines, kept);
}

} // namespace

namespace {

// Over the lines of a chapter file's text: as the scan counts them.
TxtChapterScan::Sums sumsOf(const std::vector<std::string>& lines)
{
    TxtChapterScan::Sums sums;
    for (const std::string& line : lines) {
        // The extra one stands for the line feed. The lines 第一章 and a give 10 + 2 = 12 text bytes
        // over two lines. Sizes are those of the source text, before markup is escaped.
        sums.textBytes += line.size() + 1;
        ++sums.lines;
    }
    return sums;
}

// The lines of a chapter file, title first when it has one.
std::vector<std::string> linesOf(const std::string& document, bool& titled)
{
    std::vector<std::string> lines;
    titled = false;
    std::size_t at = 0;
    // Goes from one < to the next and steps over those that open neither an h1 nor a p, which
    // skips other tags and the end tags where a line's text stopped. Text comes back still
    // escaped, so it holds no bare < that could end a line early. If an end tag is absent, end is
    // npos: the rest of the document becomes the last line and the loop stops.
    while ((at = document.find('<', at)) != std::string::npos) {
        const bool title = document.compare(at, 4, "<h1>") == 0;
        if (!title && document.compare(at, 3, "<p>") != 0) {
            ++at;
            continue;
        }
        // An h1 counts as the title only while no line has been collected; one that comes later is
        // still returned as a line but does not set titled.
        titled = titled || (title && lines.empty());
        const std::size_t start = at + (title ? 4 : 3);
        const std::size_t end = document.find(title ? "</h1>" : "</p>", start);
        lines.push_back(document.substr(start, end - start));
        at = end;
    }
    return lines;
}

TEST(TxtServiceTest, WhatAChapterTakesInABlockStaysWithinItsBounds)
{
    const std::string zh = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "中";
        return s;
    }();
    // Line shapes: short, Chinese, markup, spaces, and one long enough for the
    // book reader to end its paragraph inside it.
    const std::vector<std::pair<std::string, int>> shapes = {
        {"a", 3000}, {zh, 1000}, {"a & b < c > d", 1000}, {std::string(200, 'z') + " w", 500},
        {std::string(BookReader::LongParagraphHardElements + 1000, 'y'), 3}};
    for (const auto& [line, count] : shapes) {
        std::vector<std::string> lines{"第一章"};
        std::string text = lines[0] + "\n";
        for (int i = 0; i < count; ++i) {
            lines.push_back(line);
            text += line + "\n";
        }
        TxtBookFixture fixture(text);
        auto service = fixture.service();
        ASSERT_TRUE(service->init());
        ASSERT_EQ(service->readModel(0, true), ParseResult::Success);
        BookModel* model = BookModel::getBookModel(&fixture.book);
        // The sums come from the source lines, heading included, as they are known before the
        // chapter is parsed, while the tables below hold what the parse produced.
        const TxtChapterScan::Sums sums = sumsOf(lines);
        // This must be an upper bound. If the estimate were too low, a chapter could be judged to
        // fit one block and then turn out too large for it.
        EXPECT_LE(static_cast<std::uint64_t>(model->getBlockDataLengthTable()->at(0)), TxtService::blockBytesAtMost(sums))
            << line.substr(0, 20);
        // The line count alone would not do as a bound, since one very long line can end up as
        // several paragraphs. The last shape is there for that case.
        EXPECT_LE(model->getAddressTable()->at(0).size(), TxtService::paragraphsAtMost(sums)) << line.substr(0, 20);
        service->clear();
    }
}

TEST(TxtServiceTest, AChapterTooLargeForOneBlockIsCutIntoPartsThatEachFitOne)
{
    // More lines than a block of the parse cache may have paragraphs, after
    // a heading, then a short chapter.
    const int longLines = Position::ParagraphIndexBase * 3 / 2;
    // One and a half times the limit calls for two parts. The numbered lines l0, l1 and so on are
    // all different, so one that is lost, repeated or out of order at the cut shows in the final
    // comparison.
    std::vector<std::string> expected;
    std::string text = "第一章 长\n";
    for (int i = 0; i < longLines; ++i) {
        expected.push_back("l" + std::to_string(i));
        text += expected.back() + "\n";
    }
    text += "第二章 短\n短\n";
    TxtBookFixture fixture(text);
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;
    // The second part takes the chapter's title with (2) after it, so both can be told apart in
    // the catalog, and the next real chapter follows as the third entry.
    EXPECT_EQ(service->getChapterTitles(), (std::vector<std::string>{"第一章 长", "第一章 长 (2)", "第二章 短"}));
    ASSERT_EQ(service->readModel(0, true), ParseResult::Success) << fixture.information;

    // The parts hold the chapter's lines in order, the title only in the first.
    std::vector<std::string> lines;
    for (int n = 1; n <= 2; ++n) {
        bool titled = false;
        std::vector<std::string> part = linesOf(fixture.chapter(n), titled);
        EXPECT_EQ(titled, n == 1);
        if (n == 1) {
            // Must stop the test when it fails, because front and erase on an empty vector are
            // undefined.
            ASSERT_FALSE(part.empty());
            EXPECT_EQ(part.front(), "第一章 长");
            part.erase(part.begin());
            // Cut where it had to be, not long before.
            EXPECT_GT(part.size(), static_cast<std::size_t>(Position::ParagraphIndexBase - 2 * TxtChapterScan::CutLines));
        }
        lines.insert(lines.end(), part.begin(), part.end());
    }
    EXPECT_EQ(lines, expected);

    // Each block fits, so the parse cache keeps the book.
    BookModel* model = BookModel::getBookModel(&fixture.book);
    // Three blocks, one for each entry in the catalog: the two parts of the long chapter and the
    // short one.
    for (int block = 0; block < 3; ++block) {
        EXPECT_LE(model->getAddressTable()->at(block).size(), static_cast<std::size_t>(Position::ParagraphIndexBase));
    }
    EXPECT_TRUE(fs::exists(fixture.client->getBookParseResultCachePath()));
    service->clear();
}

TEST(TxtServiceTest, AChapterFitsOneBlockWhileBothItsBytesAndItsParagraphsDo)
{
    const std::uint64_t blockBytes = static_cast<std::uint64_t>(TextModel::BlockBufferSize);
    struct Case {
        TxtChapterScan::Sums lines;
        bool fits;
    };
    // The first pair of limits is about bytes: text worth two fifths of the block buffer fits and
    // one half does not, so text is reckoned to take about twice its size or more once in a block.
    // The second is about paragraphs: five lines below ParagraphIndexBase fits and exactly that
    // many does not, so a few paragraphs are allowed for beyond the lines themselves.
    const std::vector<Case> cases = {
        {{1000, 2000, 10}, true},
        {{blockBytes * 2 / 5, 0, 10}, true},
        {{blockBytes / 2, 0, 10}, false},
        {{100000, 0, Position::ParagraphIndexBase - 5}, true},
        {{100000, 0, Position::ParagraphIndexBase}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TxtService::fitsOneBlock(c.lines), c.fits) << c.lines.textBytes << " " << c.lines.lines;
    }
}

} // namespace
