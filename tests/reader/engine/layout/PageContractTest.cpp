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
#include "tests/reader/engine/support/PageContract.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/MixedBook.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/MessageCapture.h"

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
    Book book;
    book.bookId = "contract";
    book.path = bookFile(name, folder);
    if (book.path.empty()) GTEST_SKIP() << name << " is not available";

    ConfigCoreService settings("contract-user", "1", nullptr);
    settings.initRowBothEndsChar();
    settings.setReaderAreaSize(QSize(1000, 800));
    settings.setPageNum(mode);
    settings.setTextSize(size);
    const ReadAreaConfig area = settings.getCurrentReadAreaConfig();

    TempDir cache;
    FakeClientService client(book, cache.path());
    client.area() = area;
    BookDataService parser(&book, SourceFiles::xhtmlTemplate(), &client, false);
    std::string information;
    ASSERT_EQ(parser.parse(Position::makeStaticNumber(0, 0, 0), true, Mac, &information), ParseResult::Success)
        << information;

    MessageCapture capture;
    QTBookParseFinishData results(&book);
    ParagraphBuilder builder(&results);
    TextParagraphServiceHandler handler(&builder, &results);
    FixedWidthReadService facade(&settings, &results);
    facade.setHandler(&handler);
    TextPageService service(&facade, false);

    std::vector<PageIndexHandle> pages;
    PageIndexHandle handle(0, 0);
    do {
        pages.push_back(handle);
    } while (results.getNextPage(&handle));
    ASSERT_GT(pages.size(), 3u);

    PageContract contract(facade, area);
    int badPages = 0;
    const std::size_t step = mode == PageIndexService::DoublePage ? 2 : 1;
    for (std::size_t k = 0; k < pages.size(); k += step) {
        const PageIndexHandle none;
        const PageIndexHandle* right = k + 1 < pages.size() ? &pages[k + 1] : &none;
        const PageIndexHandle* rightEnd = k + 2 < pages.size() ? &pages[k + 2] : &none;
        facade.page.clear();
        facade.pageIndex.setPageIndexLeft(&pages[k]);
        facade.pageIndex.setPageIndexRight(right);
        facade.pageIndex.setPageIndexRightEnd(rightEnd);
        const bool built = mode == PageIndexService::DoublePage ? service.prepareDoublePage(&facade.page)
                                                               : service.prepareSinglePage(&facade.page);
        ASSERT_TRUE(built) << "page " << k;
        std::vector<std::pair<const TextPage*, std::size_t>> sides{{facade.page.leftPage.get(), k}};
        if (mode == PageIndexService::DoublePage && k + 1 < pages.size()) {
            sides.emplace_back(facade.page.rightPage.get(), k + 1);
        }
        for (const auto& [side, index] : sides) {
            const PageContract::Side kept = contract.check(side, pages[index]);
            if (kept.broken && ++badPages <= 5) {
                ADD_FAILURE() << name << " size " << size << " mode " << mode << " page " << index << " ("
                              << pages[index].blockIndex << "," << pages[index].pageIndex << "): " << kept.missing
                              << " characters missing, first " << kept.firstMissing << "; lowest line bottom "
                              << kept.lowest << " > " << contract.pageBottom() << " (tallest line " << kept.tallest
                              << ", " << kept.lines << " lines, " << kept.textLines << " not table rows), "
                              << kept.overrun << " characters of the next page";
            }
        }
    }
    std::printf("%s size %d mode %d: %zu pages, %d not kept\n", name.c_str(), size, mode, pages.size(), badPages);
    parser.clear();
}

INSTANTIATE_TEST_SUITE_P(Books, PageContractTest,
                         ::testing::Combine(::testing::Values(GeneratedBook, "live-manual-en.epub",
                                                              "live-manual-de.epub", GbkBook),
                                            ::testing::Values(PageIndexService::SinglePage,
                                                              PageIndexService::DoublePage),
                                            ::testing::Values(14, 18, 30)));

}  // namespace
