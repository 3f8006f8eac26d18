// Pages inside a long paragraph cost a page's worth of characters, and what
// the reading cache keeps of a book stays within its budget while every page
// is shown, without changing what the pages hold.
#include "reader/engine/api/TextElement.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/paragraph/CharBlockCachedStorage.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "tests/reader/engine/support/ChapterBook.h"
#include "tests/reader/engine/support/LaidOutBook.h"
#include "tests/reader/engine/support/LongParagraphBook.h"
#include "tests/reader/engine/support/PageContract.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/MessageCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::string sideText(const TextPage* side)
{
    std::string text;
    for (const TextLine* line : side->lines) {
        text += line->getText();
    }
    return text;
}

class ReadingCacheTest : public ::testing::Test {
protected:
    // The book of one paragraph of that many characters, parsed.
    LaidOutBook& longParagraph(int characters)
    {
        opened = std::make_unique<LaidOutBook>(longParagraphEpub(folder.file("long.epub"), characters), 18);
        return *opened;
    }

    TempDir folder;
    MessageCapture capture;
    std::unique_ptr<LaidOutBook> opened;
};

TEST_F(ReadingCacheTest, TheLastPageOfAHugeParagraphMakesOnlyItsOwnCharacters)
{
    // As long as the core keeps a paragraph whole (it continues longer ones
    // in new paragraphs, see BookReader).
    const int characters = 95000;
    LaidOutBook& book = longParagraph(characters);
    ASSERT_TRUE(book.parsed()) << book.information;
    ASSERT_GT(book.pages.size(), 100u);

    const std::uint64_t before = book.builder->cacheUse()->wordsMade;
    const std::size_t last = book.pages.size() - 1;
    ASSERT_TRUE(book.layOut(last));
    const std::uint64_t made = book.builder->cacheUse()->wordsMade - before;
    EXPECT_LE(made, 3u * TextParagraphService::ChunkSize);

    // The page holds exactly the characters from the core's page start to the
    // paragraph's end, which are the generated text's last ones.
    PageContract contract(*book.facade, book.area, *book.service);
    const PageContract::Side side = contract.check(book.left(), book.pages[last]);
    EXPECT_EQ(side.missing, 0) << side.firstMissing;
    Position start;
    book.results->getPositionByPageIndex(&book.pages[last], &start);
    const TextParagraphService* paragraph = book.handler->loadTextParagraphService(&start);
    ASSERT_NE(paragraph, nullptr);
    const std::size_t shown = paragraph->getParagraphElementCount() - static_cast<std::size_t>(start.getElementIndex());
    const std::string text = longParagraphText(characters);
    EXPECT_EQ(sideText(book.left()), text.substr(text.size() - 3 * shown));
}

// Every line of a long paragraph asks for its style, an element of its own at
// the paragraph's start: that gives the element without making the
// characters of the window it sits in.
TEST_F(ReadingCacheTest, AnElementOfItsOwnComesWithoutItsWindowsCharacters)
{
    LaidOutBook& book = longParagraph(20000);
    ASSERT_TRUE(book.parsed()) << book.information;
    Position start;
    book.results->getPositionByPageIndex(&book.pages.back(), &start);
    TextParagraphService* paragraph = book.handler->loadTextParagraphService(&start);
    ASSERT_NE(paragraph, nullptr);
    ASSERT_GT(paragraph->getParagraphElementCount(), static_cast<std::size_t>(TextParagraphService::ChunkSize));

    std::vector<std::pair<int, const TextElement*>> own;
    for (int i = 0; i < 4; ++i) {
        const TextElement* element = paragraph->getElement(i);
        if (element->elementType() != TextElement::Word) own.emplace_back(i, element);
    }
    ASSERT_FALSE(own.empty());
    std::vector<int> windows;
    paragraph->forEachWindow([&windows](int window, std::uint64_t) { windows.push_back(window); });
    for (const int window : windows) paragraph->releaseWindow(window);

    for (const auto& [index, element] : own) EXPECT_EQ(paragraph->getElement(index), element) << index;
    int made = 0;
    paragraph->forEachWindow([&made](int, std::uint64_t) { ++made; });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(paragraph->getElement(own.back().first + 1)->elementType(), TextElement::Word);
}

TEST_F(ReadingCacheTest, TheLastPageOfAParagraphTooLongForPositionsCostsAPage)
{
    // Longer than a position can count into: the core has continued it in new
    // paragraphs, and the book's last page is made from its own start.
    LaidOutBook& book = longParagraph(150000);
    ASSERT_TRUE(book.parsed()) << book.information;
    const std::uint64_t before = book.builder->cacheUse()->wordsMade;
    ASSERT_TRUE(book.layOut(book.pages.size() - 1));
    EXPECT_LE(book.left()->lines.size(),
              static_cast<std::size_t>(TextPageService::OverrunPages * book.area.readHeight / book.area.fontSize + 1));
    EXPECT_LE(book.builder->cacheUse()->wordsMade - before, 12u * TextParagraphService::ChunkSize);
}

TEST_F(ReadingCacheTest, EveryPageShownWithinTheBudgetHoldsTheSameText)
{
    LaidOutBook book(chapterEpub(folder.file("chapters.epub"), 12, 60), 18);
    ASSERT_TRUE(book.parsed()) << book.information;
    const std::vector<std::string> unbounded = book.pageTexts();

    // Far less than the book: every few pages its paragraphs and blocks go and
    // are read again.
    const std::size_t budget = 256 * 1024;
    book.handler->setBudgetBytes(budget);
    PageContract contract(*book.facade, book.area, *book.service);
    std::size_t released = 0;
    for (std::size_t k = 0; k < book.pages.size(); ++k) {
        const std::size_t kept = book.handler->memoryBytes();
        ASSERT_TRUE(book.layOut(k)) << "page " << k;
        released += kept > book.handler->memoryBytes() ? 1 : 0;
        std::string text;
        for (const TextLine* line : book.left()->lines) {
            text += line->getText() + "\n";
        }
        EXPECT_EQ(text, unbounded[k]) << "page " << k;
        EXPECT_EQ(contract.check(book.left(), book.pages[k]).missing, 0) << "page " << k;
        book.facade->page.clear();
        book.handler->beginPreparation();
        EXPECT_LE(book.handler->memoryBytes(), budget) << "page " << k;
    }
    EXPECT_GT(released, 0u);

    // Counted as they come and go: with everything let go, nothing is left
    // (what the latest preparation used goes once one has used nothing).
    book.handler->setBudgetBytes(0);
    book.facade->page.clear();
    book.handler->beginPreparation();
    book.handler->beginPreparation();
    EXPECT_EQ(book.handler->memoryBytes(), 0u);
}

// Once the turns pause, the paragraphs of the pages turned past go, whatever
// the budget; the shown page's stay, and so do those the preparation before
// its own used (the page ahead, laid out then, becomes the shown one).
TEST_F(ReadingCacheTest, OnceTheTurnsPauseOnlyTheLatestPreparationsParagraphsStay)
{
    LaidOutBook book(chapterEpub(folder.file("chapters.epub"), 12, 60), 18);
    ASSERT_TRUE(book.parsed()) << book.information;
    constexpr std::size_t Turned = 12;
    ASSERT_GT(book.pages.size(), Turned);
    for (std::size_t k = 0; k < Turned; ++k) {
        ASSERT_TRUE(book.layOut(k)) << "page " << k;
    }
    const std::size_t kept = book.handler->memoryBytes();
    ASSERT_LE(kept, book.handler->getBudgetBytes());
    const std::string shown = sideText(book.left());
    book.handler->letGoUnused();
    EXPECT_LT(book.handler->memoryBytes(), kept / 2);
    EXPECT_EQ(sideText(book.left()), shown);

    const std::uint64_t made = book.builder->cacheUse()->wordsMade;
    ASSERT_TRUE(book.layOut(Turned - 1));
    EXPECT_EQ(book.builder->cacheUse()->wordsMade, made) << "the shown page's paragraphs were decoded again";
    ASSERT_TRUE(book.layOut(0));
    EXPECT_GT(book.builder->cacheUse()->wordsMade, made) << "the first page's paragraphs stayed";
}

TEST_F(ReadingCacheTest, ALongParagraphLetsItsCharactersGoAndMakesThemAgain)
{
    LaidOutBook& book = longParagraph(90000);
    ASSERT_TRUE(book.parsed()) << book.information;
    ASSERT_TRUE(book.layOut(1));
    const std::string second = sideText(book.left());

    // Less than the block's bytes: the block, the paragraph and its characters
    // all go once a preparation no longer uses them, and the paragraph is
    // decoded again.
    book.handler->setBudgetBytes(64 * 1024);
    for (std::size_t k = 0; k < book.pages.size(); k += 7) {
        ASSERT_TRUE(book.layOut(k)) << "page " << k;
    }
    book.facade->page.clear();
    book.handler->beginPreparation();
    book.handler->beginPreparation();
    EXPECT_LE(book.handler->memoryBytes(), 64u * 1024);
    int blocksKept = 0;
    book.builder->getStorage()->forEachWindow([&blocksKept](int, qint64, std::uint64_t) { ++blocksKept; });
    EXPECT_EQ(blocksKept, 0);
    ASSERT_TRUE(book.layOut(1));
    EXPECT_EQ(sideText(book.left()), second);
}

// Turning forward through a paragraph whose block alone passes the budget:
// what the page before used stays, so each character is made once, not again
// for every page with the block read anew.
TEST_F(ReadingCacheTest, PagesTurnedInsideABlockLargerThanTheBudgetMakeEachCharacterOnce)
{
    const int characters = 90000;
    LaidOutBook& book = longParagraph(characters);
    ASSERT_TRUE(book.parsed()) << book.information;
    ASSERT_GT(book.pages.size(), 20u);
    const std::size_t budget = 64 * 1024;
    book.handler->setBudgetBytes(budget);

    std::size_t over = 0;
    const std::uint64_t before = book.builder->cacheUse()->wordsMade;
    for (std::size_t k = 0; k < book.pages.size(); ++k) {
        ASSERT_TRUE(book.layOut(k)) << "page " << k;
        over = std::max(over, book.handler->memoryBytes());
    }
    const std::uint64_t made = book.builder->cacheUse()->wordsMade - before;
    Position start;
    book.results->getPositionByPageIndex(&book.pages[0], &start);
    const TextParagraphService* paragraph = book.handler->loadTextParagraphService(&start);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_LE(made, paragraph->getParagraphElementCount() + 2u * TextParagraphService::ChunkSize);
    // The block was kept past the budget, as the page needed it.
    EXPECT_GT(over, budget);
}

}  // namespace
