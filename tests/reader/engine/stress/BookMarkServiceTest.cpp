/*
 * Builds small pages by hand and checks the bookmark made from them. The order of calls matters:
 * getCurrentBookMarkStart() is given the page, and makeBookMarkStress() takes no argument, so it
 * relies on what the earlier call found.
 */
#include "core/foundation/model/Book.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/stress/BookMarkService.h"
#include "tests/reader/engine/support/FakeReadService.h"
#include "tests/reader/engine/support/PageFixture.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace PageFixture;

namespace {

class BookMarkServiceTest : public ::testing::Test {
protected:
    BookMarkServiceTest() { book.bookId = "42"; }

    Book book;
    FakeReadService service;
    TextPage page;
    // Declared last because it is given the addresses of the book and the service, which must be
    // constructed before it and outlive it.
    BookMarkService bookmarks{&book, nullptr, &service};
};

TEST_F(BookMarkServiceTest, TextLineBookmarkCoversTheFirstLineWithAreas)
{
    addEmptyLine(page);
    addEmptyLine(page);
    TextLine* line = addLine(page, 2, 4, 7, "Call me-");
    addLine(page, 2, 4, 15, "Ishmael.");
    // An image later on the line does not make it an image line.
    line->areas.push_back(addImageLine(page, 2, 4, 30, "images/whale.png")->areas.front());
    // Leaves the borrowed area listed only in the text line, not in the helper line too.
    page.lines.back()->areas.clear();

    ASSERT_EQ(number(2, 4, 7), bookmarks.getCurrentBookMarkStart(&page));
    std::unique_ptr<Stress> mark = bookmarks.makeBookMarkStress();
    ASSERT_TRUE(mark);
    EXPECT_EQ(StressBookmark, mark->stressType);
    EXPECT_EQ("Call me-", mark->content);
    EXPECT_EQ("1", mark->commentcontent);
    EXPECT_EQ(number(2, 4, 7), mark->getNumber());
    // The end is the start of the line's last area: the areas begin at 7 and 30, so the mark runs
    // from 7 to 30, and the next line's 15 plays no part.
    EXPECT_EQ(number(2, 4, 30), mark->textEnd->getCurrentNumber());
    EXPECT_EQ("42", mark->bookId);
    EXPECT_EQ("7", mark->userId);
    EXPECT_EQ(-1, mark->stressId);
    EXPECT_EQ(line, BookMarkService::getTextLine(&page));
}

TEST_F(BookMarkServiceTest, PageBeginningWithAnImageMarksTheImage)
{
    addImageLine(page, 1, 0, 1, "OEBPS/images/cover.jpg");
    addLine(page, 1, 1, 0, "text");
    ASSERT_EQ(number(1, 0, 1), bookmarks.getCurrentBookMarkStart(&page));
    std::unique_ptr<Stress> mark = bookmarks.makeBookMarkStress();
    // An image is told from text by this field, "2" here against "1" for a text line, and the
    // content is then the image's path.
    EXPECT_EQ("2", mark->commentcontent);
    EXPECT_EQ("OEBPS/images/cover.jpg", mark->content);
    EXPECT_EQ(mark->textStart->getCurrentNumber(), mark->textEnd->getCurrentNumber());
}

TEST_F(BookMarkServiceTest, PageWithoutAreasGivesNoBookmark)
{
    addEmptyLine(page);
    // With no area to start from, the start is -1 and no mark is made.
    EXPECT_EQ(-1, bookmarks.getCurrentBookMarkStart(&page));
    EXPECT_FALSE(bookmarks.makeBookMarkStress());
    EXPECT_EQ(nullptr, BookMarkService::getTextLine(&page));
}

TEST_F(BookMarkServiceTest, BookmarksMadeApartDifferInTime)
{
    addLine(page, 0, 0, 0, "line");
    bookmarks.getCurrentBookMarkStart(&page);
    std::unique_ptr<Stress> first = bookmarks.makeBookMarkStress();
    // The pause keeps the strict comparison of times from meeting two equal values. One start
    // serves both marks, so making a mark does not use it up.
    QThread::msleep(5);
    std::unique_ptr<Stress> second = bookmarks.makeBookMarkStress();
    EXPECT_LT(first->times, second->times);
    EXPECT_EQ(-1, second->stressId);
}

}  // namespace
