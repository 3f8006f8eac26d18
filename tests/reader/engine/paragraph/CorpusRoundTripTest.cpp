// Real books parsed by the core: every paragraph of every block decodes, and
// the characters the engine decodes are the text the core wrote.
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/host/ParseResult.h"
#include "reader/engine/api/TextElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/paragraph/TextParagraphServiceHandler.h"
#include "reader/engine/parse/QTBookParseFinishData.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/MessageCapture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Gives 0 where /proc/self/status cannot be opened or has no such line. The value is just printed,
// so a 0 fails no test.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // Skips the six characters of the label; stol passes over the blanks and stops at the
            // unit, so "VmRSS:   5120 kB" gives 5120.
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// The text of every text entry of the block, as the core's test decoder reads it.
std::string writtenText(const std::string& bytes)
{
    std::string text;
    for (const std::string& event : BlockDataDecoder::decode(bytes)) {
        EXPECT_EQ(event.rfind("error", 0), std::string::npos) << event;
        if (event.rfind("text \"", 0) == 0) {
            // Cuts off the six characters before the text and the closing quote: text "ab" has 9
            // characters, and 9 - 7 leaves the 2 of ab.
            text += event.substr(6, event.size() - 7);
        }
    }
    // The engine shows a no-break space as a plain one.
    for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) {
        // Two bytes become one and the search starts again from the front; it ends because each
        // round removes one no-break space.
        text.replace(at, 2, " ");
    }
    return text;
}

class CorpusRoundTripTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTripTest, EveryParagraphDecodesToTheTextTheCoreWrote)
{
    Book book;
    book.bookId = "roundtrip";
    book.path = Corpus::book(GetParam());
    if (book.path.empty()) GTEST_SKIP() << GetParam() << " is not available";
    // Declared before the client and the facade, so the directory outlives both.
    TempDir cache;
    FakeClientService client(book, cache.path());
    BookDataService facade(&book, "", &client, false);
    std::string information;
    // The parse has to succeed first, because the block tables and data files read below are its
    // results.
    ASSERT_EQ(facade.parse(Position::makeStaticNumber(0, 0, 0), true, Mac, &information), ParseResult::Success)
        << information;

    // In place before the first paragraph is decoded, so that a report of damaged data ends up in
    // the check after the loop.
    MessageCapture capture;
    const long before = residentKiB();
    QTBookParseFinishData results(&book);
    ParagraphBuilder builder(&results);
    TextParagraphServiceHandler handler(&builder, &results);
    ASSERT_GT(results.getBlockCount(), 1);
    std::size_t paragraphs = 0;
    std::size_t characters = 0;
    for (int block = 0; block < results.getBlockCount(); ++block) {
        // Collected over the whole block, because writtenText() joins the text entries of a block
        // without regard to paragraphs.
        std::string decoded;
        for (int i = 0; i < results.getParagraphCountInBlock(block); ++i) {
            Position position(block, i, 0);
            TextParagraphService* paragraph = handler.loadTextParagraphService(&position);
            ASSERT_NE(paragraph, nullptr) << "block " << block << " paragraph " << i;
            ++paragraphs;
            for (std::size_t e = 0; e < paragraph->getParagraphElementCount(); ++e) {
                // Controls, styles and images fail the cast and add nothing to the text.
                if (auto word = dynamic_cast<TextWordElement*>(paragraph->getElement(static_cast<int>(e)))) {
                    decoded += word->text;
                    ++characters;
                }
            }
        }
        // Reads the block's bytes again from the data file, so the expected text comes from a
        // decoder other than the engine's.
        const std::string bytes = BlockDataDecoder::readBlock(
            results.getDataFileNameByIndex(block), results.getBlockAddress(block), results.getBlockDataSize(block));
        // Compared inside EXPECT_TRUE, so a mismatch names the block and does not print two whole
        // blocks of text.
        EXPECT_TRUE(decoded == writtenText(bytes)) << "block " << block;
    }
    // Equal text alone would not show that the engine had complained about an entry without text.
    EXPECT_FALSE(capture.texts().join("\n").contains("damaged")) << capture.texts().join("\n").toStdString();
    std::printf("%s: %zu paragraphs, %zu characters decoded, resident memory %ld KiB (+%ld KiB)\n",
                GetParam().c_str(), paragraphs, characters, residentKiB(), residentKiB() - before);
    facade.clear();
}

INSTANTIATE_TEST_SUITE_P(Books, CorpusRoundTripTest,
                         ::testing::Values("live-manual-en.epub", "live-manual-de.epub"));

}  // namespace
