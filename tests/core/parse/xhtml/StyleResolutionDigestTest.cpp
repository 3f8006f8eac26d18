// Whole books parsed through the parse entry, summed up in one digest of their
// block data and page starts. The digests were taken before element styles
// were looked up through an index and ancestors' styles were kept per open
// element: any style of any element coming out differently changes the block
// data (and mostly the page starts), so these books must keep their digests.
// The generated book's digest was taken again when table rows came to be
// measured as the engine lays them out: its table moved page starts only.
// The packaging guide's was taken again when rows came to break as the
// engine's lines do (a word of any alphabet, letters overhanging by one cell
// at most, a row grown taller moving whole): page starts only.
// The three real books' were taken again when the row-end rules came to see
// the row's characters across a style change (and the text after a run's
// end to settle a break at the run's last letter), closing marks to hang
// only within one cell, and a line break to end the row that text after an
// overflow began: page starts only.
// The real books' digests were taken again when the reader's page came to be
// reported while its block is written: the text written for each page of
// that block by then ends a text entry, so a run of it spans more entries
// (the same characters and count); the generated book's stayed. Both
// changes together give the digests below.
// The real books' were taken again when styles came to carry the text's
// language (a new item in every style entry) and words came to break where
// their language's hyphenation dictionary allows (page starts).
// They were taken again when a word whose last letter ends a run, the text
// after the run going on with no element between, came to break where its
// dictionary allows, carried down whole when no point fits (page starts).
// The packaging guide's was taken again when a no-break space came to be
// measured and broken at as the space the engine lays out (page starts).
// The real books' were taken again when code, keyboard and sample text came
// to carry no language (a language item in their styles), quotes of ambiguous
// width came to be narrow in Latin text and words to break only at their
// dictionaries' points (page starts); and when letters came never to pass
// the row's edge (page starts).
// The live manuals' were taken again when a line break came to wait for its
// paragraph's next text, so the one that ends each of their code paragraphs
// no longer adds an empty line (block data and page starts).
// The blocks are digested one by one, so a book parsed over two threads
// (its blocks in two data files) keeps the digest of one pass.
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "tests/core/parse/epub/EpubFixture.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include "tests/support/SourceFiles.h"

namespace fs = std::filesystem;

namespace {

using epub::item;
using epub::itemref;

std::string templatePath()
{
    return SourceFiles::xhtmlTemplate();
}

class Digest {
public:
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value = (value ^ bytes[i]) * 0x100000001b3ull;
        }
    }
    void add(long long number) { add(&number, sizeof number); }
    std::string text() const
    {
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016" PRIx64, value);
        return buffer;
    }

private:
    std::uint64_t value = 0xcbf29ce484222325ull;
};

// Opens the book from block 0 and digests each block's data, read from the
// data file that holds it, in block order; each block's length and the
// address it has when the blocks lie one after the other (as one pass writes
// them); and every page start. Which data file a block went to does not count.
std::string digestOf(const std::string& path)
{
    TempDir cache;
    Book book;
    book.bookId = "digest";
    book.path = path;
    FakeClientService client(book, cache.path());
    BookDataService service(&book, templatePath(), &client, false);
    std::string information;
    const int code = service.parse(0, true, Mac, &information);
    if (code != 0) {
        return "parse failed " + std::to_string(code) + ": " + information;
    }
    Digest digest;
    BookParserFinishedData finished(&book);
    std::map<std::string, std::string> files;
    for (int block = 0; block < finished.getBlockCount(); ++block) {
        const std::string name = finished.getDataFileNameByIndex(block);
        auto file = files.find(name);
        if (file == files.end()) {
            file = files.emplace(name, TempDir::read(name)).first;
        }
        const auto address = static_cast<std::size_t>(finished.getBlockAddress(block));
        const auto size = static_cast<std::size_t>(finished.getBlockDataSize(block));
        if (address > file->second.size() || size > file->second.size() - address) {
            return "block " + std::to_string(block) + " lies outside its data file";
        }
        digest.add(file->second.data() + address, size);
    }
    long long address = 0;
    for (int block = 0; block < finished.getBlockCount(); ++block) {
        digest.add(address);
        digest.add(finished.getBlockDataSize(block));
        address += finished.getBlockDataSize(block);
    }
    const int pages = finished.getTotalPageCount();
    digest.add(pages);
    for (int number = 1; number <= pages; ++number) {
        PageIndexHandle handle;
        finished.getPageIndexHandleByPageIndex(number, &handle);
        Position start;
        finished.getPositionByPageIndex(&handle, &start);
        digest.add(static_cast<long long>(start.getCurrentNumber()));
    }
    service.clear();
    return digest.text();
}

// A book whose elements meet every selector form: ids, class lists with
// doubled spaces, descendant selectors after tags and after tag.class texts
// (also with spaces inside), the same selector in several linked sheets and
// in <style>, a sheet linked twice, inline style attributes, deep nesting,
// lengths on body, and font sizes of 0 or less to be inherited over.
std::string manySelectorsBook(const std::string& folder)
{
    const std::string sheetA =
        "p{color:#100000;text-indent:2em;margin-top:1em} .a{font-weight:bold;margin-left:3em}"
        " p.a{color:#200000} .b{font-style:italic;font-size:1.4em} div p{text-align:center;line-height:2em}"
        " div.c p{color:#300000;padding-left:1em;border-bottom:1px solid #123456} #n{color:#400000;font-size:0px}"
        " span{font-size:0.5em} li span{color:#500000;font-weight:bold} ul li{margin-left:4em}"
        " p.a  b{text-decoration:underline} div.c d p{color:#600000;text-decoration:line-through}"
        " blockquote p span{font-size:2em;text-decoration:overline} h2{font-size:-1em;text-align:right}"
        " td{padding-left:2px} table td{color:#700000;border-left:2px solid #abcdef} em{font-size:0.8em}"
        " .x{font-size:0em} section p{vertical-align:super}";
    const std::string sheetB = "p{color:#110000;text-align:justify} .a{color:#120000} div p{margin-bottom:1em}"
                               " sup{font-size:0.6em} a{color:#130000} section p{font-size:1.2em}";
    const std::string inlineSheet = "<style>.b{color:#ff0000} p{margin-right:2em} em{color:#00ff00}</style>"
                                    "<style>.b{color:#ee0000;text-align:left}</style>";
    std::string chapters[4];
    std::string body;
    for (int i = 0; i < 30; ++i) {
        body += "<div class=\"c\"><p class=\"a b\">one " + std::to_string(i) +
                " <span>two <em>three</em></span></p><p id=\"n\" class=\"a  b\">four</p></div>"
                "<div class=\"c d\"><p>five <span class=\"x\">six</span></p></div>"
                "<blockquote><p>seven <span>eight <span>nine</span></span></p></blockquote>"
                "<ul><li>ten <span>eleven</span></li><li class=\"a\">twelve</li></ul>"
                "<section><p style=\"color:#123456;font-size:0px\">thirteen <sup>2</sup></p></section>"
                "<h2 class=\"x\">heading</h2><table><tr><td>cell <em>em</em></td></tr></table>"
                "<p><a href=\"c2.xhtml\">link</a> <em class=\"b\">x</em></p>";
    }
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>";
    auto link = [](const std::string& sheet) {
        return "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + sheet + "\"/>";
    };
    chapters[0] = head + link("a.css") + link("b.css") +
                  "</head><body style=\"margin-left:5em;color:#0000aa;font-size:1.1em\">" + body + "</body></html>";
    chapters[1] = head + link("b.css") + link("a.css") + inlineSheet + "</head><body>" + body + "</body></html>";
    chapters[2] = head + link("a.css") + link("b.css") + link("a.css") + "</head><body>" + body + "</body></html>";
    chapters[3] = head + "</head><body><p class=\"a\">no sheets</p>" + inlineSheet + body + "</body></html>";
    ZipFixture zip = ZipFixture::epub("OEBPS/content.opf");
    zip.deflated("OEBPS/content.opf",
                 epub::package(item("c1", "c1.xhtml") + item("c2", "c2.xhtml") + item("c3", "c3.xhtml") +
                                   item("c4", "c4.xhtml") + item("a", "a.css", "text/css") +
                                   item("b", "b.css", "text/css"),
                               itemref("c1") + itemref("c2") + itemref("c3") + itemref("c4")))
        .deflated("OEBPS/a.css", sheetA)
        .deflated("OEBPS/b.css", sheetB);
    for (int i = 0; i < 4; ++i) {
        zip.deflated("OEBPS/c" + std::to_string(i + 1) + ".xhtml", chapters[i]);
    }
    return zip.writeTo(folder + "/selectors.epub");
}

TEST(StyleResolutionDigest, BookWithEverySelectorFormKeepsItsDigest)
{
    const TempDir folder;
    EXPECT_EQ("a32b18dacddb6edf", digestOf(manySelectorsBook(folder.path())));
}

TEST(StyleResolutionDigest, RealBooksKeepTheirDigests)
{
    const struct {
        std::string path;
        std::string digest;
    } books[] = {
        {Corpus::book("live-manual-en.epub"), "deac93fe6df8a47e"},
        {Corpus::book("live-manual-de.epub"), "f073b8075933d5e8"},
        // A larger book with many sheets, when its package is installed.
        {"/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub", "dbfa81301f04ba88"},
    };
    int read = 0;
    for (const auto& book : books) {
        if (book.path.empty() || !fs::exists(book.path)) {
            continue;
        }
        ++read;
        EXPECT_EQ(book.digest, digestOf(book.path)) << book.path;
    }
    if (read == 0) {
        GTEST_SKIP() << "no real book available";
    }
}

} // namespace
