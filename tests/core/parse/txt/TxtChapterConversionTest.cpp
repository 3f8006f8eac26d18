#include "core/parse/txt/TxtService.h"
#include "core/parse/txt/TxtChapterWriter.h"

#include "tests/core/parse/txt/TxtBookFixture.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Chapter {
    std::string title;
    // The file between the template and the document's end.
    std::string body;
};

std::string fileOf(const std::string& body)
{
    return templateBytes() + "\n" + body + "</body></html>";
}

std::string catalogOf(const std::vector<Chapter>& chapters)
{
    std::string catalog;
    for (std::size_t n = 0; n < chapters.size(); ++n) {
        catalog += chapters[n].title + ";book/book_" + std::to_string(n + 1) + ".html\n";
    }
    return catalog;
}

// Each chapter, asked for in the given order from the given number of
// threads at once, comes out as expected and of its announced size; once the
// conversion is finished its file holds the same bytes, and the catalog
// lists them all.
void expectChapters(TxtBookFixture& fixture, const std::vector<Chapter>& expected, int threads)
{
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;
    std::vector<std::string> titles;
    for (const Chapter& chapter : expected) {
        titles.push_back(chapter.title);
    }
    ASSERT_EQ(service->getChapterTitles(), titles);
    const std::vector<std::uint64_t>* sizes = service->knownBlockSizes();
    ASSERT_NE(sizes, nullptr);
    ASSERT_EQ(sizes->size(), expected.size());
    // Last chapter first, as a parse that starts at the book's end.
    const int count = static_cast<int>(expected.size());
    std::vector<std::thread> askers;
    for (int t = 0; t < threads; ++t) {
        askers.emplace_back([&, t] {
            for (int block = count - 1 - t; block >= 0; block -= threads) {
                const std::string* document = service->blockDocument(block);
                const std::string file = fileOf(expected[static_cast<std::size_t>(block)].body);
                EXPECT_EQ((*sizes)[static_cast<std::size_t>(block)], file.size()) << "chapter " << block + 1;
                if (document != nullptr) {
                    EXPECT_TRUE(*document == file) << "chapter " << block + 1;
                } else {
                    // Written to its file before it was given.
                    EXPECT_TRUE(fixture.chapter(block + 1) == file) << "chapter " << block + 1;
                }
            }
        });
    }
    for (std::thread& asker : askers) {
        asker.join();
    }
    service->finishConversion();
    for (int n = 1; n <= count; ++n) {
        EXPECT_TRUE(fixture.chapter(n) == fileOf(expected[static_cast<std::size_t>(n - 1)].body)) << "chapter " << n;
    }
    EXPECT_EQ(fixture.catalog(), catalogOf(expected));
}

TEST(TxtChapterConversionTest, ChaptersComeOutWhateverTheirLinesAndLineEnds)
{
    const std::string longLine(60000, 'l');
    const struct {
        const char* name;
        std::string text;
        std::vector<Chapter> chapters;
    } cases[] = {
        {"headings",
         "序\n第一章 甲\n正文一\n第二章 乙\n正文二\n",
         {{"开始", "<h1>序</h1>\n"},
          {"第一章 甲", "<h1>第一章 甲</h1>\n<p>正文一</p>\n"},
          {"第二章 乙", "<h1>第二章 乙</h1>\n<p>正文二</p>\n"}}},
        {"no headings", "甲\n  乙\n\n丙", {{"开始", "<h1>甲</h1>\n<p>乙</p>\n<p>丙</p>\n"}}},
        {"nothing but headings",
         "第1章\n第2章\n第3章\n",
         {{"第1章", "<h1>第1章</h1>\n"}, {"第2章", "<h1>第2章</h1>\n"}, {"第3章", "<h1>第3章</h1>\n"}}},
        {"CRLF",
         "第一章 开端\r\n正文 & <b>\r\n\r\n第二章\r\n尾\r\n",
         {{"第一章 开端", "<h1>第一章 开端\r</h1>\n<p>正文 &amp; &lt;b&gt;\r</p>\n<p>\r</p>\n"},
          {"第二章", "<h1>第二章\r</h1>\n<p>尾\r</p>\n"}}},
        {"carriage returns alone", "第一章\r甲\r\r第二章\r乙\r",
         {{"第一章", "<h1>第一章</h1>\n<p>甲</p>\n"}, {"第二章", "<h1>第二章</h1>\n<p>乙</p>\n"}}},
        {"byte order mark", "\xEF\xBB\xBF第一章\n甲\n", {{"第一章", "<h1>第一章</h1>\n<p>甲</p>\n"}}},
        {"a very long line",
         "开头\n" + longLine + "\n第二章\n尾",
         {{"开始", "<h1>开头</h1>\n<p>" + longLine + "</p>\n"}, {"第二章", "<h1>第二章</h1>\n<p>尾</p>\n"}}},
        {"empty", "", {{"开始", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TxtBookFixture fixture(c.text);
        if (c.text.empty()) {
            // No line, no file: only the catalog.
            auto service = fixture.service();
            ASSERT_TRUE(service->init());
            ASSERT_NE(service->knownBlockSizes(), nullptr);
            EXPECT_EQ(*service->knownBlockSizes(), std::vector<std::uint64_t>{0});
            EXPECT_EQ(service->blockDocument(0), nullptr);
            service->finishConversion();
            EXPECT_EQ(fixture.catalog(), catalogOf(c.chapters));
            continue;
        }
        expectChapters(fixture, c.chapters, 1);
    }
}

TEST(TxtChapterConversionTest, TheFirstChapterIsThereBeforeTheLastIsConverted)
{
    TxtBookFixture fixture("第一章\n甲\n第二章\n乙\n第三章\n丙\n");
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;
    const std::string* first = service->blockDocument(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, fileOf("<h1>第一章</h1>\n<p>甲</p>\n"));
    // The last chapter is made only when asked for or at the end: no file
    // of it yet, so no catalog either.
    EXPECT_FALSE(fs::exists(fixture.bookFolder() + "/book_3.html"));
    EXPECT_FALSE(fixture.catalogExists());
    service->finishConversion();
    EXPECT_EQ(fixture.chapter(3), fileOf("<h1>第三章</h1>\n<p>丙</p>\n"));
    EXPECT_TRUE(fixture.catalogExists());
}

// A text of many megabytes, read in pieces on several threads, with a
// byte order mark, CR LF and lone CR line ends, indented, empty and cleaned
// lines, markup, and headings too close to the one before to start a
// chapter. Its chapters are worked out here line by line.
class LargeText {
public:
    LargeText()
    {
        for (int chapter = 1; text.size() < (9u << 20); ++chapter) {
            const bool crlf = chapter % 2 == 0;
            const std::string end = crlf ? "\r" : "";
            const std::string heading = "第" + std::to_string(chapter % 999 + 1) + "章 标题";
            add(heading, {heading + end}, crlf);
            // Too close to the heading before: a line of its chapter.
            add("第二章", {"第二章" + end}, crlf);
            for (int n = 0; n < 200; ++n) {
                const std::string number = std::to_string(n);
                switch ((chapter + n) % 6) {
                case 0: add("　　正文 & <i>" + number, {"　　正文 & <i>" + number + end}, crlf); break;
                case 1: add("   缩进" + number, {"缩进" + number + end}, crlf); break;
                case 2: add("", {end}, crlf); break;
                case 3: add("坏\x01字节\xC0" + number, {"坏字节" + number + end}, crlf); break;
                case 4: add("前\r后" + number, {"前", "后" + number + end}, crlf); break;
                default: add("普通的一行文字，足够长一些。" + number, {"普通的一行文字，足够长一些。" + number + end}, crlf);
                }
            }
        }
        text = "\xEF\xBB\xBF" + text;
        const std::uint64_t share = text.size() / TxtService::MaxChapters;
        std::uint64_t chapterBytes = 0;
        bool headed = false;
        Chapter current{"开始", ""};
        for (const std::string& line : lines) {
            if (line.empty()) {
                continue;
            }
            if ((!headed || chapterBytes >= share) && TxtService::checkISDirectory(line)) {
                if (!current.body.empty()) {
                    chapters.push_back(current);
                }
                chapterBytes = 0;
                headed = true;
                current.title = line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
                current.body.clear();
            }
            chapterBytes += line.size() + 1;
            std::string shown;
            TxtChapterWriter::appendEscaped(shown, line);
            current.body += current.body.empty() ? "<h1>" + shown + "</h1>\n" : "<p>" + shown + "</p>\n";
        }
        chapters.push_back(current);
    }

    std::string text;
    std::vector<Chapter> chapters;

private:
    // A line as written, and the lines it reads as once cleaned.
    void add(const std::string& written, std::vector<std::string> read, bool crlf)
    {
        text += written + (crlf ? "\r\n" : "\n");
        for (std::string& line : read) {
            lines.push_back(std::move(line));
        }
    }

    std::vector<std::string> lines;
};

TEST(TxtChapterConversionTest, ALargeTextConvertsLineByLineAndAgainAfterAFailedWrite)
{
    const LargeText large;
    ASSERT_GT(large.text.size(), std::size_t{TxtService::MaxKeptChapterBytes});
    TxtBookFixture fixture(large.text);
    // The last chapter, beyond those kept in memory, is written by the
    // thread that asks for it; it cannot be.
    const int last = static_cast<int>(large.chapters.size());
    const std::string blocked = fixture.bookFolder() + "/book_" + std::to_string(last) + ".html";
    fs::create_directories(blocked);
    {
        ScopedCapturingLogger capture;
        auto service = fixture.service();
        ASSERT_TRUE(service->init()) << fixture.information;
        ASSERT_EQ(service->getChapterTitles().size(), large.chapters.size());
        // This open has it from memory instead.
        const std::string* document = service->blockDocument(last - 1);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(*document == fileOf(large.chapters.back().body));
        service->finishConversion();
        EXPECT_EQ(capture.log().count(" writeFile fail : " + blocked), 1u);
        EXPECT_FALSE(fixture.catalogExists());
        EXPECT_TRUE(fixture.chapter(1) == fileOf(large.chapters.front().body));
    }
    // Without a catalog the next open converts again.
    fs::remove(blocked);
    expectChapters(fixture, large.chapters, 4);
}

} // namespace

namespace {

TEST(TxtChapterConversionTest, AChapterLargerThanThoseKeptGoesToItsFileWholeOrIsReadFromMemory)
{
    // One chapter larger than what stays in memory, of lines with markup,
    // then a short one.
    std::string text = "第一章 大\n";
    std::string body = "<h1>第一章 大</h1>\n";
    for (int n = 0; text.size() <= TxtService::MaxKeptChapterBytes; ++n) {
        // Long lines: far fewer than a block's paragraphs.
        std::string line = "正文 & <b>" + std::to_string(n);
        for (int k = 0; k < 20; ++k) {
            line += " 还有一些文字，让这一行长一点。";
        }
        text += line + "\n";
        std::string shown;
        TxtChapterWriter::appendEscaped(shown, line);
        body += "<p>" + shown + "</p>\n";
    }
    text += "第二章\n乙\n";
    const std::string first = fileOf(body);

    for (const bool writable : {true, false}) {
        TxtBookFixture fixture(text);
        const std::string path = fixture.bookFolder() + "/book_1.html";
        if (!writable) {
            fs::create_directories(path);
        }
        ScopedCapturingLogger capture;
        auto service = fixture.service();
        ASSERT_TRUE(service->init()) << fixture.information;
        ASSERT_EQ(service->knownBlockSizes()->at(0), first.size());
        const std::string* document = service->blockDocument(0);
        if (writable) {
            EXPECT_EQ(document, nullptr);
            EXPECT_TRUE(fixture.chapter(1) == first);
        } else {
            ASSERT_NE(document, nullptr);
            EXPECT_TRUE(*document == first);
        }
        service->finishConversion();
        EXPECT_EQ(fixture.catalogExists(), writable);
        EXPECT_EQ(capture.log().count(" writeFile fail : " + path), writable ? 0u : 1u);
    }
}

} // namespace
