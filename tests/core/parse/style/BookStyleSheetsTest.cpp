/*
 * Checks the lookup of a book's style sheets against a small EPUB written for each test. The
 * fixture lists four sheets in the book's model, one of them absent from the archive, and leaves a
 * fifth entry unlisted. Lookups go through the model, whose style cache and release vector show
 * what was parsed and kept.
 */
#include "core/parse/style/BookStyleSheets.h"

#include "core/foundation/model/Book.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class BookStyleSheetsTest : public ::testing::Test {
protected:
    BookStyleSheetsTest()
    {
        book.path = ZipFixture::epub()
                        .deflated("OEBPS/a.css", "p { color: blue }\nh1, h2 { font-weight: bold }\n")
                        .deflated("OEBPS/b.css", "p { text-indent: 2em }\n")
                        .deflated("OEBPS/unlisted.css", "p { color: red }\n")
                        .deflated("OEBPS/empty.css", "")
                        .writeTo(dir.file("book.epub"));
        model = BookModel::getBookModel(&book);
        *model->getStyleSheetPaths() = {entry("a.css"), entry("b.css"), entry("gone.css"), entry("empty.css")};
    }

    // The model and the zip cache are dropped through static calls given the book and its path, so
    // the next test starts without them. This body runs before the members are destroyed, while
    // the folder still exists.
    ~BookStyleSheetsTest() override
    {
        BookModel::clearBookModel(&book);
        ZipEntryCache::deleteZipEntryCache(book.path);
    }

    std::string entry(const std::string& name) const { return book.path + ":OEBPS/" + name; }

    TempDir dir;
    Book book;
    BookModel* model = nullptr;
};

TEST_F(BookStyleSheetsTest, AListedSheetIsParsedOnceWhenFirstLinked)
{
    EXPECT_TRUE(model->getStyleFileCache()->empty());
    const BookModel::SelectorMap* a = BookStyleSheets::find(*model, entry("a.css"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count("p"), 1u);
    EXPECT_EQ(a->at("h1"), a->at("h2"));
    // Three selectors from two rules still add one entry: the vector grows per parsed sheet.
    EXPECT_EQ(model->getStyleFileVectorForRelease()->size(), 1u);

    EXPECT_EQ(BookStyleSheets::find(*model, entry("a.css")), a);
    EXPECT_EQ(model->getStyleFileVectorForRelease()->size(), 1u);
}

TEST_F(BookStyleSheetsTest, SheetsThatGiveNoSelectorsAreNull)
{
    // Not in the package's list, listed but missing, listed but without rules.
    for (const char* name : {"unlisted.css", "gone.css", "empty.css"}) {
        // The repeated lookup shows that an earlier null does not change the answer.
        EXPECT_EQ(BookStyleSheets::find(*model, entry(name)), nullptr) << name;
        EXPECT_EQ(BookStyleSheets::find(*model, entry(name)), nullptr) << name;
    }
    EXPECT_TRUE(model->getStyleFileVectorForRelease()->empty());
}

TEST_F(BookStyleSheetsTest, ThreadsLinkingTheSameSheetsShareOneParse)
{
    constexpr int Threads = 8;
    // Sized up front, so each thread writes its own two slots and no lock is needed.
    std::vector<const BookModel::SelectorMap*> found(Threads * 2);
    std::vector<std::thread> threads;
    for (int n = 0; n < Threads; ++n) {
        threads.emplace_back([this, n, &found] {
            found[n * 2] = BookStyleSheets::find(*model, entry(n % 2 ? "a.css" : "b.css"));
            found[n * 2 + 1] = BookStyleSheets::find(*model, entry(n % 2 ? "b.css" : "a.css"));
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int n = 0; n < Threads * 2; ++n) {
        // Even threads ask for b.css first, odd ones for a.css. Slot 2 is thread 1's first lookup:
        // 1 differs from 0, so a.css is expected.
        EXPECT_EQ(found[n], &model->getStyleFileCache()->at(entry((n / 2) % 2 == n % 2 ? "b.css" : "a.css"))) << n;
    }
    EXPECT_EQ(model->getStyleFileVectorForRelease()->size(), 2u);
}

} // namespace
