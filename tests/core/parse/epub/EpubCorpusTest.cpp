/*
 * Parses whole manuals from a local folder and checks that the stages agree with each other: the
 * container leads to the package, the spine gives the content files, the parse gives pages, and
 * the catalog links back into the spine. The steps build on one another, since the catalog is made
 * from the model that readModel filled. Without the environment variable or the book the test is
 * skipped.
 */
#include "core/foundation/io/FileService.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Catalog.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/epub/EpubService.h"
#include "core/parse/epub/OPFService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "core/parse/host/ParseResult.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

class EpubCorpusTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const char* corpus = std::getenv("LUMENARY_CORPUS");
        if (!corpus) {
            GTEST_SKIP() << "LUMENARY_CORPUS is not set";
        }
        book.path = std::string(corpus) + "/" + GetParam();
        if (!std::filesystem::exists(book.path)) {
            GTEST_SKIP() << book.path << " is absent";
        }
        // Models are registered by book id, so each parameter gets its own and the two manuals
        // cannot share one.
        book.bookId = std::string("epub-corpus-") + GetParam();
        book.bookType = Book::EpubType;
    }

    Book book;
    TempDir cache;
};

} // namespace

TEST_P(EpubCorpusTest, ContainerPackageSpineAndCatalogAgree)
{
    std::string information;
    FakeClientService client(book, cache.path());
    EpubService service(&book, &client, Mac, &information, false);
    ASSERT_TRUE(service.init());
    EXPECT_EQ(service.opfFile(FileService(book.path), &information).path(), book.path + ":OEBPS/content.opf");
    ASSERT_EQ(service.readModel(0, true), ParseResult::Success) << information;

    BookModel* model = BookModel::getBookModel(&book);
    const std::vector<std::string>& files = *model->getHtmlFileNames();
    EXPECT_GE(files.size(), 40u);
    const std::shared_ptr<const ZipEntryCache> entries = ZipEntryCache::getZipEntryCache(book.path);
    // The manual's spine also names fragments of its chapters: each keeps its
    // block, left empty without a page.
    BookParserFinishedData finished(&book);
    for (std::size_t block = 0; block < files.size(); ++block) {
        const std::string& file = files[block];
        // A spine name such as "OEBPS/a.xhtml#part" is no archive entry. The part before the hash
        // has to be one, and the block must have zero pages; a name that is an entry must have at
        // least one.
        if (entries->getZipEntryHeader(file) == nullptr) {
            const std::size_t hash = file.find('#');
            ASSERT_NE(hash, std::string::npos) << file;
            EXPECT_NE(entries->getZipEntryHeader(file.substr(0, hash)), nullptr) << file;
            EXPECT_EQ(finished.getPageIndexCountInBlock(static_cast<int>(block)), 0) << file;
        } else {
            EXPECT_GT(finished.getPageIndexCountInBlock(static_cast<int>(block)), 0) << file;
        }
    }
    EXPECT_EQ(model->getStyleFileCache()->count(book.path + ":OEBPS/css/xhtml.css"), 1u);

    service.makeCataogs(model);
    const std::vector<Catalog*>& catalog = *model->getCatalogList();
    ASSERT_GE(catalog.size(), files.size());
    const std::set<std::string> spineFiles(files.begin(), files.end());
    for (const Catalog* entry : catalog) {
        // A link without a hash makes find return npos, and substr then keeps the whole link.
        const std::string file = entry->link.substr(0, entry->link.find('#'));
        EXPECT_EQ(spineFiles.count(file), 1u) << entry->link;
        EXPECT_FALSE(entry->title.empty());
    }
    // Play orders run with the document here, so the flat list keeps it.
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        EXPECT_EQ(catalog[i]->index, static_cast<int>(i));
    }
    EXPECT_EQ(model->getCatalogRoot()->children.front()->link, "OEBPS/index.xhtml");

    // The references model, files and catalog point into the book's model, so they must not be
    // used after this call.
    service.clear();
    EXPECT_EQ(BookModel::findBookModel(&book), nullptr);
}

INSTANTIATE_TEST_SUITE_P(LiveManual, EpubCorpusTest,
                         ::testing::Values("live-manual-en.epub", "live-manual-de.epub"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the file name cannot serve as it is. In
                             // "live-manual-en.epub" the characters before the language take up
                             // positions 0 to 11, so substr(12, 2) gives "en".
                             return std::string(info.param).substr(12, 2);
                         });
