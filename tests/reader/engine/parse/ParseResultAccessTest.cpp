/*
 * Checks pictures read out of a zip archive by entry name, and the answers a results object gives
 * about a book before, after and beyond its parse. Both work from a Book: the results object is
 * built on it before parsing, the facade parses that same Book, and a separate cleaner empties it
 * again. The results object is never rebuilt, so its answers have to follow the Book's current
 * state.
 */
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/host/ParseResult.h"
#include "reader/engine/parse/QTBookCleanService.h"
#include "reader/engine/parse/QTBookParseFinishData.h"
#include "reader/engine/parse/QTBookZipFileService.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/qt/MessageCapture.h"
#include "tests/support/qt/PngBytes.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ParseResultAccessTest, ImagesComeFromTheBooksOwnArchive)
{
    TempDir dir;
    // Width and height differ, so a picture with its sides swapped would fail the size checks.
    const std::string path =
        ZipFixture::epub().stored("OEBPS/images/a.png", pngBytes(7, 5)).deflated("OEBPS/x.txt", "not a picture").writeTo(
            dir.file("b.epub"));
    Book book;
    book.path = path;
    QTBookZipFileService zip(&book);
    std::unique_ptr<QPixmap> pixmap(zip.getImage("", "OEBPS/images/a.png"));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->size(), QSize(7, 5));
    std::unique_ptr<QImage> image(zip.getQImage(path, "OEBPS/images/a.png"));
    EXPECT_EQ(image->size(), QSize(7, 5));

    // A missing entry, an entry that is no picture and an empty name each give a null picture
    // inside a real object, so callers test isNull() rather than the pointer.
    for (const char* entry : {"OEBPS/images/missing.png", "OEBPS/x.txt", ""}) {
        std::unique_ptr<QPixmap> missing(zip.getImage(entry));
        ASSERT_NE(missing, nullptr) << entry;
        EXPECT_TRUE(missing->isNull()) << entry;
        std::unique_ptr<QImage> none(zip.getQImage(entry));
        EXPECT_TRUE(none->isNull()) << entry;
    }
    std::unique_ptr<QPixmap> elsewhere(QTBookZipFileService(dir.file("none.epub")).getImage("OEBPS/images/a.png"));
    EXPECT_TRUE(elsewhere->isNull());
}

TEST(ParseResultAccessTest, ARealBookAnswersThroughTheCoreAndIsClearedAfterwards)
{
    Book book;
    book.bookId = "access";
    book.path = Corpus::book("live-manual-en.epub");
    if (book.path.empty()) GTEST_SKIP() << "live-manual-en.epub is not available";
    QTBookParseFinishData results(&book);
    EXPECT_EQ(results.getTotalPageCount(), 0) << "no page numbers before the parse has ended";

    MessageCapture quiet;
    TempDir cache;
    FakeClientService client(book, cache.path());
    BookDataService facade(&book, "", &client, false);
    std::string information;
    ASSERT_EQ(facade.parse(Position::makeStaticNumber(0, 0, 0), true, Mac, &information), ParseResult::Success);
    const int pages = results.getTotalPageCount();
    // At least two pages are needed for the step forward below.
    ASSERT_GT(pages, 1);
    PageIndexHandle handle(0, 0);
    EXPECT_EQ(results.getPageIndex(&handle), 1);
    // A failed step back leaves the handle where it was: the next step forward lands on page 2,
    // counted from 1.
    EXPECT_FALSE(results.getPreviousPage(&handle));
    ASSERT_TRUE(results.getNextPage(&handle));
    EXPECT_EQ(results.getPageIndex(&handle), 2);
    Position start;
    results.getPositionByPageIndex(&handle, &start);
    // Page to position and back must return to the same block and page.
    std::unique_ptr<PageIndexHandle> found = results.getPageIndexByPosition(start.getCurrentNumber());
    EXPECT_EQ(found->blockIndex, handle.blockIndex);
    EXPECT_EQ(found->pageIndex, handle.pageIndex);
    // A block past the end gives a handle holding -1 and -1, which is still dereferenced here.
    std::unique_ptr<PageIndexHandle> past(
        results.getPageIndexByPosition(Position::makeStaticNumber(results.getBlockCount() + 5, 0, 0)));
    EXPECT_EQ(past->blockIndex, -1);
    EXPECT_EQ(past->pageIndex, -1);
    EXPECT_GT(results.getParagraphCountInBlock(0), 0);
    EXPECT_EQ(results.getParagraphAddress(0, 0), 0);
    // Address 0 is valid, so an index out of range (1 << 20 is 1048576) answers -1 instead.
    EXPECT_EQ(results.getParagraphAddress(0, 1 << 20), -1);
    EXPECT_FALSE(results.getDataFileNameByIndex(0).empty());
    EXPECT_NE(results.getCatalog(), nullptr);

    QTBookCleanService(&book).clear();
    EXPECT_EQ(results.getTotalPageCount(), 0) << "the model is gone";
    EXPECT_EQ(results.getBlockCount(), 0);
}

}  // namespace
