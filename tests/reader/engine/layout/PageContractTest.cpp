// The core's paginator decides where pages start; the engine lays each page
// out from its start up to the next one. Over real books, with the same
// fixed-width host on both sides, every line must end above the page's
// bottom and every character between two page starts must be on the page.
#include "core/foundation/model/Book.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/host/ParseResult.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/parse/QTBookParseFinishData.h"
#include "tests/reader/engine/layout/LayoutFixture.h"
#include "tests/reader/engine/support/CorpusBook.h"
#include "tests/reader/engine/support/LaidOutBook.h"
#include "tests/reader/engine/support/PageContract.h"
#include "tests/support/Corpus.h"
#include "tests/support/MixedBook.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/MessageCapture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

const char* const GeneratedBook = "mixed.epub";
const char* const GbkBook = "tang300-gbk.txt";

// The book's file as the host would hand it to the core: the generated book
// is written out, and the GBK text converted to UTF-8 first, as the import
// does. "" when the corpus or its book is missing.
std::string bookFile(const std::string& name, const TempDir& folder)
{
    if (name == GeneratedBook) {
        return generatedEpub(folder.file(name));
    }
    const std::string path = Corpus::book(name);
    if (path.empty()) {
        return path;
    }
    // A text that does not convert leaves no file, and the parse fails below.
    const std::string converted = utf8Book(path, folder);
    return converted.empty() ? folder.file("unconverted.txt") : converted;
}

using ContractParam = std::tuple<std::string, PageIndexService::PageNum, int>;

class PageContractTest : public ::testing::TestWithParam<ContractParam> {};

TEST_P(PageContractTest, EveryPageHoldsItsTextAndEndsAboveItsBottom)
{
    const auto [name, mode, size] = GetParam();
    TempDir folder;
    const std::string path = bookFile(name, folder);
    if (path.empty()) GTEST_SKIP() << name << " is not available";

    MessageCapture capture;
    LaidOutBook book(path, size, mode);
    ASSERT_TRUE(book.parsed()) << book.information;
    const std::vector<PageIndexHandle>& pages = book.pages;
    ASSERT_GT(pages.size(), 3u);

    PageContract contract(*book.facade, book.area, *book.service);
    int badPages = 0;
    int cutShort = 0;
    int headStarts = 0;
    int splitWords = 0;
    PageContract::LineEdge before;
    const std::size_t step = mode == PageIndexService::DoublePage ? 2 : 1;
    for (std::size_t k = 0; k < pages.size(); k += step) {
        ASSERT_TRUE(book.layOut(k)) << "page " << k;
        std::vector<std::pair<const TextPage*, std::size_t>> sides{{book.left(), k}};
        if (mode == PageIndexService::DoublePage && k + 1 < pages.size()) {
            sides.emplace_back(book.right(), k + 1);
        }
        for (const auto& [side, index] : sides) {
            const PageContract::Side kept = contract.check(side, pages[index], before);
            before = kept.last;
            cutShort += kept.cutShort ? 1 : 0;
            headStarts += kept.headStarts;
            splitWords += kept.splitWords;
            if (kept.broken && ++badPages <= 5) {
                ADD_FAILURE() << name << " size " << size << " mode " << mode << " page " << index << " ("
                              << pages[index].blockIndex << "," << pages[index].pageIndex << "): " << kept.missing
                              << " characters missing, first " << kept.firstMissing << "; lowest line bottom "
                              << kept.lowest << " > " << contract.pageBottom() << " (tallest line " << kept.tallest
                              << ", " << kept.lines << " lines, " << kept.textLines << " not table rows), "
                              << kept.overrun << " characters of the next page"
                              << (kept.cutShort ? "; its last line ends early: " + kept.lastLine : "") << "; " << kept.splitWords
                              << " words split without a hyphen, " << kept.headStarts
                              << " lines begin with a closing mark " << kept.firstHeadLine;
            }
        }
    }
    // Where the core's rows and the engine's lines still part, shown for the
    // record (reading_bench --text gives the same figures with the real
    // measuring; the fixture books of ReaderPagesTest hold each at 0).
    std::printf("%s size %d mode %d: %zu pages, %d not kept, %d starting inside a line, %d lines beginning with a "
                "closing mark, %d words split without a hyphen\n",
                name.c_str(), size, mode, pages.size(), badPages, cutShort, headStarts, splitWords);
}

INSTANTIATE_TEST_SUITE_P(Books, PageContractTest,
                         ::testing::Combine(::testing::Values(GeneratedBook, "live-manual-en.epub",
                                                              "live-manual-de.epub", GbkBook),
                                            ::testing::Values(PageIndexService::SinglePage,
                                                              PageIndexService::DoublePage),
                                            ::testing::Values(14, 18, 30)));

}  // namespace
