// Whole books parsed through the parse entry: every recorded page start names
// an element that exists in the block data the same parse wrote, counted as
// the reading engine counts them, and the model's block addresses describe the
// data files exactly.
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/entry/ParseResult.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string templatePath()
{
    return (fs::path(__FILE__).parent_path() / "../../../../resources/xhtml.temp").lexically_normal().string();
}

// Mismatches of one parse, reported together (a systematic fault would
// otherwise print thousands of lines).
class Findings {
public:
    void add(const std::string& text) { texts.push_back(text); }
    std::string report() const
    {
        std::string text = std::to_string(texts.size()) + " mismatches";
        for (std::size_t i = 0; i < texts.size() && i < 30; ++i) {
            text += "\n  " + texts[i];
        }
        return text;
    }
    bool empty() const { return texts.empty(); }

private:
    std::vector<std::string> texts;
};

std::string at(int block, int page, const Position& start)
{
    return "block " + std::to_string(block) + " page " + std::to_string(page) + " (" +
           std::to_string(start.getBlockIndex()) + "," + std::to_string(start.getParagraphIndex()) + "," +
           std::to_string(start.getElementIndex()) + ")";
}

// Every data file is the records of its blocks one after the other, nothing
// before, between or after them.
void checkDataFiles(BookModel& model, Findings& findings)
{
    std::map<std::string, std::vector<std::tuple<long long, long long, int>>> records;
    for (int block = 0; block < model.getBlockCount(); ++block) {
        const auto file = model.getBlockIndexDataFileMap()->find(block);
        const auto address = model.getBlockAddressTable()->find(block);
        const auto length = model.getBlockDataLengthTable()->find(block);
        if (file == model.getBlockIndexDataFileMap()->end() || address == model.getBlockAddressTable()->end() ||
            length == model.getBlockDataLengthTable()->end()) {
            findings.add("block " + std::to_string(block) + " has no data file, address or length");
            continue;
        }
        records[file->second].emplace_back(address->second, length->second, block);
    }
    for (auto& [file, blocks] : records) {
        std::sort(blocks.begin(), blocks.end());
        long long end = 0;
        for (const auto& [address, length, block] : blocks) {
            if (address != end || length < 0) {
                findings.add("block " + std::to_string(block) + " at " + std::to_string(address) + " length " +
                             std::to_string(length) + ", the previous record ends at " + std::to_string(end));
            }
            end = address + length;
        }
        std::error_code error;
        const auto size = fs::file_size(file, error);
        if (error || static_cast<long long>(size) != end) {
            findings.add(file + " holds " + (error ? "nothing" : std::to_string(size)) + " bytes, its records end at " +
                         std::to_string(end));
        }
    }
}

void checkBlock(BookModel& model, int block, Findings& findings)
{
    const std::string name = "block " + std::to_string(block);
    const std::string& file = model.getBlockIndexDataFileMap()->at(block);
    const long long length = model.getBlockDataLengthTable()->at(block);
    const std::string data = BlockDataDecoder::readBlock(file, model.getBlockAddressTable()->at(block), length);
    if (static_cast<long long>(data.size()) != length) {
        findings.add(name + ": " + std::to_string(data.size()) + " of " + std::to_string(length) + " bytes read");
        return;
    }
    const std::map<long long, long long>& paragraphs = model.getAddressTable()->at(block);
    const std::vector<std::string> events = BlockDataDecoder::decode(data, paragraphs);
    if (!events.empty() && events.back().rfind("error", 0) == 0) {
        findings.add(name + ": " + events.back());
        return;
    }
    // Counting tells containers by the paragraph's own kind-begin.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].rfind("paragraph ", 0) == 0 &&
            (i + 1 == events.size() || events[i + 1].rfind("begin ", 0) != 0)) {
            findings.add(name + ": " + events[i] + " does not begin with its kind");
        }
    }
    const auto thumbnails = model.getBlockIndexImageThumbnailSizeMap()->find(block);
    const auto shown = [&model, thumbnails](unsigned int image) {
        return thumbnails != model.getBlockIndexImageThumbnailSizeMap()->end() &&
               thumbnails->second.count(static_cast<int>(image)) != 0;
    };
    const std::map<long long, long long> counts = BlockDataDecoder::elementCounts(data, paragraphs, shown);

    const BookModel::PageMap& pages = model.getBlockPageIndexMap()->at(block);
    const auto total = pages.find(BookModel::BlockTotalPageCount);
    // A block without any element makes no page (a spine entry naming no file).
    if (total != pages.end() && total->second.getBlockIndex() == 0 && pages.size() == 1 && events.empty()) {
        return;
    }
    if (total == pages.end() || total->second.getBlockIndex() < 1 ||
        pages.size() != static_cast<std::size_t>(total->second.getBlockIndex()) + 1) {
        findings.add(name + ": " + std::to_string(pages.size()) + " page map entries do not match its page count");
        return;
    }
    const Position* previous = nullptr;
    int expectedPage = 0;
    for (const auto& [page, start] : pages) {
        if (page == BookModel::BlockTotalPageCount) {
            break;
        }
        const std::string where = at(block, page, start);
        if (page != expectedPage++) {
            findings.add(where + ": pages are not numbered 0, 1, 2 ...");
        }
        if (start.getBlockIndex() != block || start.getCurrentNumber() != Position::makeStaticNumber(
                                                                              block, start.getParagraphIndex(),
                                                                              start.getElementIndex())) {
            findings.add(where + " is not a place in the block");
            continue;
        }
        if (page == 0 && (start.getParagraphIndex() != 0 || start.getElementIndex() != 0)) {
            findings.add(where + ": the first page starts elsewhere than at (block,0,0)");
        }
        if (previous != nullptr && start.getCurrentNumber() <= previous->getCurrentNumber()) {
            findings.add(where + " does not follow the previous page's start " +
                         at(block, page - 1, *previous));
        }
        previous = &start;
        const auto count = counts.find(start.getParagraphIndex());
        if (count == counts.end()) {
            // A block without any paragraph has only its first page.
            if (!(counts.empty() && page == 0)) {
                findings.add(where + ": paragraph not in the block's paragraph table (" +
                             std::to_string(counts.size()) + " paragraphs)");
            }
            continue;
        }
        const bool inside = start.getElementIndex() < count->second ||
                            (start.getElementIndex() == 0 && count->second == 0);
        if (!inside) {
            findings.add(where + ": the paragraph has " + std::to_string(count->second) + " elements");
        }
    }
}

void checkModel(Book& book, Findings& findings)
{
    const std::shared_ptr<BookModel> model = BookModel::findBookModel(&book);
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->getBlockCount(), 0);
    std::lock_guard<std::mutex> lock(model->getTableLock());
    checkDataFiles(*model, findings);
    if (!findings.empty()) {
        return;
    }
    for (int block = 0; block < model->getBlockCount(); ++block) {
        checkBlock(*model, block, findings);
    }
}

// The book parsed afresh from the start of the block, checked; answers the
// book's block count.
int parseAndCheck(const std::string& path, int startBlock, const std::string& label)
{
    static std::atomic<int> serial{0};
    TempDir cache;
    Book book;
    book.bookId = "page-start-" + std::to_string(serial++);
    book.path = path;
    FakeClientService client(book, cache.path());
    BookDataService facade(&book, templatePath(), &client, false);
    std::string information;
    const int code = facade.parse(Position::makeStaticNumber(startBlock, 0, 0), true, Mac, &information);
    EXPECT_EQ(code, ParseResult::Success) << label << ": " << information;
    int blocks = 0;
    if (code == ParseResult::Success) {
        if (const std::shared_ptr<BookModel> model = BookModel::findBookModel(&book)) {
            blocks = model->getBlockCount();
            EXPECT_LT(startBlock, blocks) << label;
        }
        Findings findings;
        checkModel(book, findings);
        EXPECT_TRUE(findings.empty()) << label << " from block " << startBlock << ": " << findings.report();
    }
    facade.clear();
    return blocks;
}

// From the first block, then from a block in the middle (a forward and a
// backward pass, each writing its own data file).
void checkBook(const std::string& path, const std::string& label)
{
    const int blocks = parseAndCheck(path, 0, label);
    ASSERT_GT(blocks, 2) << label;
    parseAndCheck(path, blocks / 2, label);
}

// The header of a GIF image of this size: all the book reader reads of it.
std::string gif(unsigned int width, unsigned int height)
{
    const char size[] = {static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                         static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)};
    return "GIF89a" + std::string(size, sizeof size) + std::string(30, '\0');
}

std::string xhtml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>\n<body>\n" +
           body + "</body></html>\n";
}

std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

const char* const Sentence = "The quick brown fox jumps over the lazy dog, again and again; ";
const char* const Chinese = "他走了很远的路，路上看见许多山和河。“你好！”（注）《书》";

// Chapters that exercise what the paginator treats specially: a book opening
// with an image, runs and line breaks, links, lists, tables with images and
// lists in cells, preformatted text, paragraphs longer than a text entry holds,
// images larger than a page or of unknown size, characters outside the Basic
// Multilingual Plane, and a chapter with no text at all.
std::vector<std::string> generatedChapters()
{
    std::vector<std::string> chapters;
    chapters.push_back(xhtml(
        "<div><img src=\"../Images/cover.gif\" alt=\"cover\"/></div>\n"
        "<h1>Opening <span class=\"big\">chapter</span></h1>\n"
        "<p>First <b>bold</b> and <i>italic</i> with a <a href=\"c2.xhtml#target\">link into the tables</a>, "
        "an <a href=\"http://example.com/\">outside link</a> and<br/>a line break.<br/><br/>Two more.</p>\n" +
        repeat("<p class=\"indent\">" + repeat(Sentence, 4) + "<span class=\"big\">Large words</span> " +
                   repeat(Sentence, 2) + "<sup>1</sup><sub>2</sub></p>\n",
               30)));
    std::string lists = "<h2>Lists</h2>\n<ul>\n";
    for (int item = 0; item < 25; ++item) {
        lists += "<li>Item " + std::to_string(item) + " " + repeat(Sentence, item % 4) +
                 (item % 5 == 0 ? "<a href=\"c0.xhtml\">back</a>" : "") +
                 (item % 7 == 0 ? "<img src=\"../Images/small.gif\"/>" : "") + "</li>\n";
        if (item == 10) {
            lists += "<li>Nested<ol start=\"58\"><li>" + repeat(Sentence, 3) + "</li><li>" + Chinese +
                     "</li><li><p>Paragraph in an item</p><p>" + repeat(Sentence, 5) + "</p></li></ol></li>\n";
        }
    }
    lists += "</ul>\n<p>Between the lists.</p>\n<ol>" + repeat("<li>" + repeat(Chinese, 3) + "</li>", 20) + "</ol>\n";
    lists += "<li>An item outside any list</li>\n<ul><li><img src=\"../Images/small.gif\"/></li><li></li></ul>\n";
    chapters.push_back(xhtml(lists));

    std::string tables = "<h2 id=\"target\">Tables</h2>\n<table border=\"1\"><caption>A caption</caption>\n";
    for (int row = 0; row < 40; ++row) {
        tables += "<tr><th>Row " + std::to_string(row) + "</th><td>" + repeat(Sentence, row % 3) + "</td><td>" +
                  (row % 4 == 0 ? "<a href=\"c1.xhtml\">lists</a>" : Chinese) +
                  (row % 6 == 0 ? "<img src=\"../Images/small.gif\"/>" : "") +
                  (row % 9 == 0 ? "<ul><li>in a cell</li><li>two</li></ul>" : "") + "</td></tr>\n";
    }
    tables += "</table>\n<p>After the table " + repeat(Sentence, 3) + "</p>\n"
              "<table><tr><td><table><tr><td>nested</td><td>" + repeat(Sentence, 4) + "</td></tr></table></td>"
              "<td>outer</td></tr></table>\n<td>a cell outside a row</td>\n<p>" + repeat(Sentence, 10) + "</p>\n";
    chapters.push_back(xhtml(tables));

    std::string pre = "<h2>Code</h2>\n<pre>";
    for (int line = 0; line < 120; ++line) {
        pre += "    line " + std::to_string(line) + "\tof code &lt;tag&gt; " + repeat("x", line % 50) + "\n";
    }
    pre += "</pre>\n<p>Text <code>inline code</code> after.</p>\n<pre>\n\n\nblank lines&#13;&#10;CR LF&#13;\n\n</pre>\n";
    chapters.push_back(xhtml(pre));

    // One paragraph of some 45,000 characters: its text entries split, and its
    // page starts lie deep inside it.
    chapters.push_back(xhtml("<p>" + repeat(Sentence, 400) + repeat(Chinese, 300) + "</p>\n<p>Pictures " +
                             "<img src=\"../Images/huge.gif\"/> inside text " +
                             "<img src=\"../Images/unknown.jpg\"/> and " +
                             "<img class=\"sized\" src=\"../Images/small.gif\"/> sized.</p>\n<p>Styled taller than a page " +
                             repeat("<img style=\"height: 2000px\" src=\"../Images/small.gif\"/> and ", 3) + "</p>\n"
                             "<p><img src=\"../Images/huge.gif\"/></p>\n<p><img src=\"../Images/tall.gif\"/>" +
                             "<img src=\"../Images/tall.gif\"/><img src=\"../Images/tall.gif\"/></p>\n<p>" +
                             repeat("\xF0\x9F\x98\x80 smile \xF0\x9F\x98\x80", 200) + "</p>\n"));
    chapters.push_back(xhtml("<div></div>\n"));
    chapters.push_back(xhtml(""));
    chapters.push_back(xhtml("Text straight in the body, " + repeat(Sentence, 40) + "<img src=\"../Images/tall.gif\"/>"));
    // Cut short by an XML error: the open paragraph is never ended.
    chapters.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                       "<p>Before</p><p>" + repeat(Sentence, 60) + "<b>bold</p></body></html>\n");
    chapters.push_back(xhtml("<p>Ends with a picture</p>\n<p><img src=\"../Images/huge.gif\"/></p>\n"));
    chapters.push_back(xhtml("<p>" + repeat(Chinese, 40) + "</p>\n<p style=\"font-size: 50em\">Huge letters</p>\n"
                             "<p>Small <span style=\"font-size: 60em\">and huge</span> words</p>\n<p>The end.</p>\n"));
    return chapters;
}

std::string generatedEpub(const std::string& path)
{
    const std::vector<std::string> chapters = generatedChapters();
    std::string manifest;
    std::string spine;
    ZipFixture zip = ZipFixture::epub("OEBPS/content.opf");
    for (std::size_t n = 0; n < chapters.size(); ++n) {
        const std::string id = "c" + std::to_string(n);
        manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"" + id + "\"/>\n";
        zip.deflated("OEBPS/Text/" + id + ".xhtml", chapters[n]);
    }
    manifest += "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>\n";
    zip.deflated("OEBPS/content.opf",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
                 "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Mixed</dc:title></metadata>\n"
                 "<manifest>\n" + manifest + "</manifest>\n<spine>\n" + spine + "</spine>\n</package>\n")
        .deflated("OEBPS/Styles/book.css",
                  "p.indent { text-indent: 2em; margin-top: 0.5em; line-height: 1.5em }\n"
                  ".big { font-size: 2em }\nh1 { font-size: 1.8em; margin-bottom: 1em }\n"
                  "img.sized { width: 50%; height: auto }\ntd { padding-left: 4px }\n")
        .stored("OEBPS/Images/cover.gif", gif(600, 900))
        .stored("OEBPS/Images/small.gif", gif(40, 30))
        .stored("OEBPS/Images/huge.gif", gif(2000, 5000))
        .stored("OEBPS/Images/tall.gif", gif(300, 500))
        .stored("OEBPS/Images/unknown.jpg", "\xFF\xD8\xFF\xE0");
    return zip.writeTo(path);
}

} // namespace

TEST(PageStartConsistencyTest, GeneratedBookWithListsTablesLinksImagesAndPre)
{
    TempDir folder;
    checkBook(generatedEpub(folder.file("mixed.epub")), "mixed.epub");
}

TEST(PageStartConsistencyTest, TxtBookOfChinesePoems)
{
    const std::string path = Corpus::book("tang300-gbk.txt");
    if (path.empty()) {
        GTEST_SKIP() << "tang300-gbk.txt is not available";
    }
    const std::string utf8 = Corpus::utf8FromGbk(TempDir::read(path));
    ASSERT_FALSE(utf8.empty()) << "no GBK converter, or " << path << " is not GBK";
    TempDir folder;
    checkBook(folder.write("tang300.txt", utf8), "tang300.txt");
}

class RealEpubPageStartTest : public testing::TestWithParam<const char*> {};

TEST_P(RealEpubPageStartTest, EveryPageStartsAtAnElementOfItsBlock)
{
    const std::string path = Corpus::book(GetParam());
    if (path.empty()) {
        GTEST_SKIP() << GetParam() << " is not available";
    }
    checkBook(path, GetParam());
}

INSTANTIATE_TEST_SUITE_P(LiveManual, RealEpubPageStartTest,
                         testing::Values("live-manual-en.epub", "live-manual-de.epub"));
