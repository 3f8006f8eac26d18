/*
 * Covers the registry that maps a book's id to one shared model, and the data such a model holds.
 * getBookModel creates the model when the id has none, findBookModel only looks, and
 * clearBookModel drops the registry's hold on it. Since the registry is static and outlives a
 * test, each test that registers a model uses an id of its own and clears it through a cleaner
 * object. Further tests cover the catalog tree with its lists of raw node pointers, and the tables
 * prepared block by block.
 */
#include "core/foundation/model/BookModel.h"

#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

Book bookWithId(const std::string& id)
{
    Book book;
    book.bookId = id;
    return book;
}

// Clears the test's models even when an expectation fails.
struct RegistryCleaner {
    std::vector<const Book*> books;
    // Declared after the books it points to, a cleaner is destroyed before them, so the pointers
    // are still valid here. Clearing a book whose model is already gone does nothing, so a test
    // may also clear it itself.
    ~RegistryCleaner()
    {
        for (const Book* book : books) {
            BookModel::clearBookModel(book);
        }
    }
};

} // namespace

TEST(BookModel, SameBookIdGivesOneModelCreatedForTheFirstBook)
{
    Book first = bookWithId("model-same-id");
    Book second = bookWithId("model-same-id");
    // One entry is enough for both books, because the id and not the address selects the model.
    RegistryCleaner cleaner{{&first}};

    BookModel* model = BookModel::getBookModel(&first);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(BookModel::getBookModel(&second), model);
    // The second lookup does not replace the book: the model keeps pointing at the first one,
    // which therefore has to live as long as the model is used.
    EXPECT_EQ(model->getBook(), &first);
    EXPECT_EQ(BookModel::findBookModel(&second).get(), model);
}

TEST(BookModel, ANewModelIsEmpty)
{
    Book book = bookWithId("model-new");
    RegistryCleaner cleaner{{&book}};
    BookModel* model = BookModel::getBookModel(&book);

    EXPECT_EQ(model->getBlockCount(), 0);
    EXPECT_TRUE(model->getHtmlFileNames()->empty());
    EXPECT_TRUE(model->getCatalogRoot()->children.empty());
    EXPECT_EQ(model->getCatalogRoot()->index, -1);
    EXPECT_EQ(model->getTotalPageCount(), 0);
    EXPECT_FALSE(model->getOver());
    EXPECT_TRUE(model->getBlockPageIndexMap()->empty());
    EXPECT_TRUE(model->getAddressPageIndexMap()->empty());
    EXPECT_TRUE(model->getStyleFileCache()->empty());
}

TEST(BookModel, ClearingDestroysTheModelAndAnUnknownIdIsHarmless)
{
    ScopedCapturingLogger capture;
    Book book = bookWithId("model-clear");
    RegistryCleaner cleaner{{&book}};

    Book unknown = bookWithId("model-never-registered");
    // Neither an unknown id nor a null book may do anything, and the lookup after them shows that
    // looking does not create a model.
    BookModel::clearBookModel(&unknown);
    BookModel::clearBookModel(nullptr);
    EXPECT_EQ(BookModel::findBookModel(&unknown), nullptr);

    BookModel* model = BookModel::getBookModel(&book);
    model->setOver(true);
    model->getHtmlFileNames()->push_back("c1.xhtml");
    BookModel::clearBookModel(&book);
    // Exactly one destructor line proves that the model was destroyed and not just taken out of
    // the registry, and that the two harmless calls destroyed nothing.
    EXPECT_EQ(capture.log().count("BookModel ~BookModel()"), 1u);
    EXPECT_EQ(BookModel::findBookModel(&book), nullptr);

    // Freshness is judged by content and not by address, since the allocator may give the new
    // model the memory of the old one.
    BookModel* fresh = BookModel::getBookModel(&book);
    EXPECT_FALSE(fresh->getOver());
    EXPECT_TRUE(fresh->getHtmlFileNames()->empty());
}

TEST(BookModel, AModelHeldByAReaderOutlivesItsRemoval)
{
    Book book = bookWithId("model-held");
    RegistryCleaner cleaner{{&book}};
    BookModel::getBookModel(&book)->getHtmlFileNames()->push_back("c1.xhtml");

    // The shared pointer is a second owner, so clearing removes the registry entry but the file
    // names stay readable. A raw pointer from getBookModel gives no such protection.
    std::shared_ptr<BookModel> held = BookModel::findBookModel(&book);
    BookModel::clearBookModel(&book);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getHtmlFileNames()->size(), 1u);
    EXPECT_EQ(BookModel::findBookModel(&book), nullptr);
}

TEST(BookModel, ClearCatalogReleasesEveryDescendantAndForgetsThemInTheLists)
{
    Book book = bookWithId("model-catalog");
    RegistryCleaner cleaner{{&book}};
    BookModel* model = BookModel::getBookModel(&book);

    Catalog* root = model->getCatalogRoot();
    root->title = "root";
    // Each node is owned by its parent's children, and the raw pointer taken here points to the
    // node on the heap, so it stays valid when the vector of owners grows.
    Catalog* chapter = root->children.emplace_back(std::make_unique<Catalog>()).get();
    Catalog* section = chapter->children.emplace_back(std::make_unique<Catalog>()).get();
    Catalog* deep = section->children.emplace_back(std::make_unique<Catalog>()).get();
    Catalog* other = root->children.emplace_back(std::make_unique<Catalog>()).get();
    *model->getCatalogList() = {chapter, section, deep, other};
    // A node may stand in both lists, neither of which owns it; both must forget it when it is
    // freed or they would keep a dangling pointer.
    model->getNoRepetitionCatalogList()->push_back(deep);

    // The node passed in survives and only what lies below it goes: section and deep leave the
    // lists, while chapter and its sibling stay.
    model->clearCatalog(chapter);
    EXPECT_TRUE(chapter->children.empty());
    EXPECT_EQ(*model->getCatalogList(), (std::vector<Catalog*>{chapter, other}));
    EXPECT_TRUE(model->getNoRepetitionCatalogList()->empty());

    // Clearing the root also empties its title, and takes chapter and other out of the list.
    model->clearCatalog(root);
    EXPECT_TRUE(root->title.empty());
    EXPECT_TRUE(root->children.empty());
    EXPECT_TRUE(model->getCatalogList()->empty());
}

TEST(BookModel, ADeeplyNestedCatalogIsReleasedWithoutRecursion)
{
    Book book = bookWithId("model-deep-catalog");
    RegistryCleaner cleaner{{&book}};
    Catalog* node = BookModel::getBookModel(&book)->getCatalogRoot();
    // A chain of owners freed by the default destructor nests calls for every level, and 200000
    // levels can exhaust the stack. Every node has one child, which is the worst case for depth.
    for (int depth = 0; depth < 200000; ++depth) {
        node = node->children.emplace_back(std::make_unique<Catalog>()).get();
    }
    // There is no expectation after this; the test passes by getting through the destruction.
    BookModel::clearBookModel(&book);
}

TEST(BookModel, ANewCatalogNodeIsUnset)
{
    Catalog node;
    EXPECT_EQ(node.index, -1);
    EXPECT_EQ(node.order, -1);
    EXPECT_EQ(node.level, -1);
    EXPECT_TRUE(node.link.empty());
    EXPECT_TRUE(node.title.empty());
    EXPECT_TRUE(node.children.empty());
}

TEST(BookModel, PlatformTypeAndConstants)
{
    // The platform type is static and shared with the other tests, so the old value is put back.
    const PlatformType before = BookModel::getPlatformType();
    BookModel::setPlatformType(Mac);
    EXPECT_EQ(BookModel::getPlatformType(), Mac);
    BookModel::setPlatformType(before);
    EXPECT_EQ(BookModel::Version, 23);
    EXPECT_EQ(Android, 1);
    EXPECT_EQ(Linux, 5);
}

TEST(BookModel, ConcurrentLookupsOfOneIdShareOneModel)
{
    Book book = bookWithId("model-concurrent");
    RegistryCleaner cleaner{{&book}};
    // Sized before the threads start, so the vector never moves and each thread writes a slot of
    // its own without a lock.
    std::vector<BookModel*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&book, &seen, t] {
            for (int i = 0; i < 200; ++i) {
                seen[t] = BookModel::getBookModel(&book);
                BookModel::findBookModel(&book);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (BookModel* model : seen) {
        EXPECT_EQ(model, seen.front());
    }
}

TEST(BookModel, PreparedEntriesStayInPlaceWhileLaterBlocksArePrepared)
{
    Book book = bookWithId("model-prepared");
    RegistryCleaner cleaner{{&book}};
    BookModel* model = BookModel::getBookModel(&book);
    // The block count follows the file names, so 300 names give blocks 0 to 299.
    model->getHtmlFileNames()->assign(300, "c.xhtml");

    model->prepareBlock(0);
    // These addresses are taken while just one block is prepared. Adding 299 more entries must not
    // move them, because code working on one block may hold such pointers while another is
    // prepared.
    BookModel::PageMap* pages = &(*model->getBlockPageIndexMap())[0];
    ParagraphAddresses* paragraphs = &(*model->getAddressTable())[0];
    for (int block = 1; block < model->getBlockCount(); ++block) {
        model->prepareBlock(block);
    }
    EXPECT_EQ(&(*model->getBlockPageIndexMap())[0], pages);
    EXPECT_EQ(&(*model->getAddressTable())[0], paragraphs);
    EXPECT_EQ(model->getBlockPageIndexMap()->size(), 300u);
    EXPECT_EQ(model->getPageStyleMap()->size(), 300u);
    EXPECT_EQ(model->getBlockAddressTable()->size(), 300u);

    // Preparing again keeps what a block holds.
    (*model->getHyperlinkIdAddressMap())[7][1] = "c.xhtml#a";
    model->prepareBlock(7);
    EXPECT_EQ((*model->getHyperlinkIdAddressMap())[7].at(1), "c.xhtml#a");
}
