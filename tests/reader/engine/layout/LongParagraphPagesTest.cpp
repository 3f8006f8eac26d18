// A paragraph longer than a position can count into (99,999 elements) is
// read to its end: the core continues it in new paragraphs, so every page
// starts at its own place and the engine fills each page up to the next one.
#include "core/foundation/model/Position.h"
#include "tests/reader/engine/support/LaidOutBook.h"
#include "tests/reader/engine/support/LongParagraphBook.h"
#include "tests/reader/engine/support/PageContract.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/MessageCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text between the markup's tags.
std::string withoutTags(const std::string& markup)
{
    std::string text;
    bool inTag = false;
    for (const char c : markup) {
        if (c == '<' || c == '>') {
            inTag = c == '<';
        } else if (!inTag) {
            text += c;
        }
    }
    return text;
}

// The text in sentences of 18 characters with a line break after every
// breakEvery sentences.
std::string lines(int characters, int breakEvery)
{
    const std::string text = longParagraphText(characters);
    const std::size_t sentenceBytes = 18 * 3;
    std::string markup;
    for (std::size_t at = 0; at < text.size(); at += sentenceBytes) {
        markup += text.substr(at, sentenceBytes);
        if ((at / sentenceBytes + 1) % static_cast<std::size_t>(breakEvery) == 0) {
            markup += "<br/>";
        }
    }
    return markup;
}

TEST(LongParagraphPagesTest, EveryCharacterOfAHugeParagraphIsOnExactlyOnePage)
{
    const int characters = 300000;
    const struct {
        const char* name;
        std::string markup;
    } books[] = {
        {"plain", longParagraphText(characters)},
        {"bold", "<b>" + longParagraphText(characters) + "</b>"},
        {"line breaks", lines(characters, 300)},
    };
    for (const auto& b : books) {
        SCOPED_TRACE(b.name);
        TempDir folder;
        MessageCapture capture;
        LaidOutBook book(oneParagraphEpub(folder.file("long.epub"), b.markup), 18);
        ASSERT_TRUE(book.parsed()) << book.information;

        PageContract contract(*book.facade, book.area, *book.service);
        std::string shown;
        long long previous = -1;
        int paragraphs = 0;
        for (std::size_t k = 0; k < book.pages.size(); ++k) {
            Position start;
            book.results->getPositionByPageIndex(&book.pages[k], &start);
            ASSERT_GT(start.getCurrentNumber(), previous) << "page " << k;
            previous = start.getCurrentNumber();
            paragraphs = std::max(paragraphs, start.getParagraphIndex() + 1);

            ASSERT_TRUE(book.layOut(k)) << "page " << k;
            const PageContract::Side side = contract.check(book.left(), book.pages[k]);
            EXPECT_EQ(side.missing, 0) << "page " << k << ": " << side.firstMissing;
            EXPECT_EQ(side.overrun, 0) << "page " << k;
            for (const TextLine* line : book.left()->lines) {
                shown += line->getText();
            }
        }
        // In order, none twice, none left out.
        EXPECT_EQ(withoutTags(b.markup), shown);
        EXPECT_GE(paragraphs, 4);
    }
}

}  // namespace
