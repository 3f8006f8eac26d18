/*
 * Checks that the text of an XML document can be read, sought and reopened like an ordinary byte
 * stream. Most tests wrap a MemoryStream in an XMLTextStream, open it, and drain it through
 * readAll, which makes the result independent of the read size. Offsets count bytes of extracted
 * text, not of markup. The last test chains several such streams through ChapterTexts, while the
 * tests near the top exercise the push stream and the text reader directly.
 */
#include "core/foundation/io/MergedStream.h"
#include "core/foundation/xml/PlainAsynchronousInputStream.h"
#include "core/foundation/xml/XMLTextReader.h"
#include "core/foundation/xml/XMLTextStream.h"
#include "tests/core/foundation/xml/MemoryStream.h"
#include "tests/core/foundation/xml/RecordingParser.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::string Chapter = "<?xml version=\"1.0\"?><html><head><title>Head</title></head>"
                            "<Body class=\"c\"><p>Hello</p> <p>W<b>or</b>ld</p></Body></html>";

// Reads until a call returns 0, which covers both the end of the text and a failure, so callers
// that care must ask failed() afterwards. Short reads are fine because only the bytes reported by
// count are appended.
std::string readAll(InputStream& stream, std::size_t step)
{
    std::string text;
    std::vector<char> buffer(step);
    for (std::size_t count; (count = stream.read(buffer.data(), step)) > 0;) {
        text.append(buffer.data(), count);
    }
    return text;
}

XMLTextStream textStream(const std::string& document, const std::string& startTag)
{
    return XMLTextStream(std::make_unique<MemoryStream>(document), startTag);
}

class HandlerLog : public AsynchronousInputStream::Handler {
public:
    // A null encoding is legal here and is written as the word null, since appending a null char
    // pointer to a std::string is undefined.
    void initialize(const char* encoding) override { calls += std::string("init:") + (encoding ? encoding : "null") + ";"; }
    void shutdown() override { calls += "shutdown;"; }
    bool handleBuffer(const char* data, std::size_t length) override
    {
        calls += "buffer:" + std::string(data, length) + ";";
        return length > 0;
    }
    std::string calls;
};

TEST(PlainAsynchronousInputStream, InitialisesOnceHandsBuffersOverAndShutsDownAtTheEnd)
{
    HandlerLog handler;
    PlainAsynchronousInputStream stream("utf-8");
    stream.setBuffer("ab", 2);
    EXPECT_TRUE(stream.processInput(handler));
    stream.setBuffer("c", 1);
    EXPECT_TRUE(stream.processInput(handler));
    stream.setBuffer("", 0);
    EXPECT_FALSE(stream.processInput(handler));
    stream.setEof();
    EXPECT_TRUE(stream.processInput(handler));
    EXPECT_EQ(handler.calls, "init:utf-8;buffer:ab;buffer:c;buffer:;shutdown;");

    HandlerLog plain;
    PlainAsynchronousInputStream noEncoding;
    noEncoding.setBuffer("x", 1);
    // Without setEof no shutdown is logged, so the expected string ends with the buffer.
    noEncoding.processInput(plain);
    EXPECT_EQ(plain.calls, "init:null;buffer:x;");
}

TEST(PlainAsynchronousInputStream, DrivesAParserAcrossBuffersLikeOneDocument)
{
    RecordingParser parser(true);
    PlainAsynchronousInputStream stream;
    // Neither buffer is well formed alone; the text event comes out as one word, te from the first
    // call and xt from the second.
    const std::string document = "<r xmlns:a=\"urn:a\"><a:p>te";
    const std::string rest = "xt</a:p></r>";
    stream.setBuffer(document.data(), document.size());
    EXPECT_TRUE(parser.readDocument(stream));
    stream.setBuffer(rest.data(), rest.size());
    EXPECT_TRUE(parser.readDocument(stream));
    stream.setEof();
    EXPECT_TRUE(parser.readDocument(stream));
    EXPECT_EQ(parser.events, "<r><a:p>text</a:p></r>");
    EXPECT_TRUE(parser.namespaces().empty());
}

TEST(PlainAsynchronousInputStream, EncodingTheTokenizerLacksStopsWithALoggedError)
{
    ScopedCapturingLogger capture;
    RecordingParser parser;
    PlainAsynchronousInputStream stream("GBK");
    stream.setBuffer("<r>x</r>", 8);
    EXPECT_FALSE(parser.readDocument(stream));
    EXPECT_EQ(parser.events, "");
    EXPECT_FALSE(parser.isWellFormed());
    EXPECT_EQ(capture.log().count("XMLReaderInternal unknown encoding"), 1u);
}

TEST(XMLTextReader, CollectsFromTheFirstStartTagInAnyCase)
{
    std::string text;
    XMLTextReader reader(text, "BODY");
    MemoryStream stream(Chapter);
    EXPECT_TRUE(reader.readDocument(&stream));
    EXPECT_EQ(text, "Hello World");

    std::string everything;
    XMLTextReader all(everything, "");
    MemoryStream again(Chapter);
    EXPECT_TRUE(all.readDocument(&again));
    EXPECT_EQ(everything, "HeadHello World");
}

TEST(XMLTextStream, YieldsTheBodyTextInPiecesOfAnySize)
{
    // Steps of 1 and 3 split the text across many reads, while 100 exceeds its whole length.
    for (std::size_t step : {1u, 3u, 100u}) {
        XMLTextStream stream = textStream(Chapter, "body");
        ASSERT_TRUE(stream.open());
        EXPECT_EQ(readAll(stream, step), "Hello World") << step;
        EXPECT_FALSE(stream.failed());
        // Hello, the space between the paragraphs and World make 5 + 1 + 5 = 11 bytes.
        EXPECT_EQ(stream.offset(), 11u);
        // The size stays 0 even after the text has been read to its end, so callers can't use it
        // as a length.
        EXPECT_EQ(stream.sizeOfOpened(), 0u);
    }
}

TEST(XMLTextStream, ReadsLongDocumentsChunkByChunk)
{
    std::string document = "<html><body>";
    std::string expected;
    // The loop builds about 36 KB of markup, far more than the first small read below needs.
    for (int i = 0; i < 2000; ++i) {
        const std::string word = "w" + std::to_string(i) + " ";
        document += "<span>" + word + "</span>";
        expected += word;
    }
    document += "</body></html>";
    auto base = std::make_unique<MemoryStream>(document);
    // Ownership moves into the stream on the next line, so this plain pointer is kept to watch the
    // read counter; it is valid only while the stream holds the MemoryStream.
    MemoryStream* raw = base.get();
    XMLTextStream stream(std::move(base), "body");
    ASSERT_TRUE(stream.open());
    char buffer[10];
    ASSERT_EQ(stream.read(buffer, 10), 10u);
    // Only as much of the document is parsed as the read needs.
    EXPECT_EQ(raw->reads, 1);
    // The ten bytes are "w0 w1 w2 w", so the read stops inside a word and the next one must go on
    // with "3 ".
    EXPECT_EQ(std::string(buffer, 10), expected.substr(0, 10));
    EXPECT_EQ(readAll(stream, 4096), expected.substr(10));
}

TEST(XMLTextStream, SeeksForwardByReadingAndBackwardByStartingOver)
{
    XMLTextStream stream = textStream(Chapter, "body");
    ASSERT_TRUE(stream.open());
    // With true the position counts from the start: 6 skips "Hello " and leaves the stream at
    // World.
    stream.seek(6, true);
    EXPECT_EQ(stream.offset(), 6u);
    char buffer[5];
    ASSERT_EQ(stream.read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "World");
    // With false the distance is relative: from 11 back by 10 gives 1, so the text is read again
    // from the e.
    stream.seek(-10, false);
    EXPECT_EQ(stream.offset(), 1u);
    EXPECT_EQ(readAll(stream, 64), "ello World");
    // A target past the end stops at the last position, 11, instead of moving beyond the text.
    stream.seek(500, true);
    EXPECT_EQ(stream.offset(), 11u);
}

TEST(XMLTextStream, ReopeningStartsFromTheBeginning)
{
    XMLTextStream stream = textStream(Chapter, "body");
    ASSERT_TRUE(stream.open());
    char buffer[3];
    ASSERT_EQ(stream.read(buffer, 3), 3u);
    // Closing after "Hel" has been read must drop both the position and any parsed text still
    // waiting, or the second pass would not begin with H.
    stream.close();
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.offset(), 0u);
    EXPECT_EQ(readAll(stream, 64), "Hello World");
}

TEST(XMLTextStream, StopsAtAnErrorWithTheTextBeforeIt)
{
    ScopedCapturingLogger capture;
    // The b end tag arrives while p is open. The word lost stands before that tag, so it is still
    // delivered, and only then does the error end the text.
    XMLTextStream stream = textStream("<html><body><p>kept</p><p>lost</b></body></html>", "body");
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(readAll(stream, 64), "keptlost");
    EXPECT_TRUE(stream.failed());
    EXPECT_EQ(capture.log().count("mismatched tag"), 1u);
}

TEST(XMLTextStream, ReportsDamageOfTheStreamUnderIt)
{
    XMLTextStream stream(std::make_unique<MemoryStream>("<html><body>cut", true), "body");
    ASSERT_TRUE(stream.open());
    // Opening does not reveal the damage; it shows only once reading has gone through the text
    // before it.
    EXPECT_FALSE(stream.failed());
    EXPECT_EQ(readAll(stream, 64), "cut");
    EXPECT_TRUE(stream.failed());
}

TEST(XMLTextStream, WithoutAStreamNothingOpens)
{
    XMLTextStream stream(nullptr, "body");
    EXPECT_FALSE(stream.open());
    char buffer[4];
    // Reading after the failed open is allowed and simply yields nothing.
    EXPECT_EQ(stream.read(buffer, 4), 0u);
}

// The book text stream's shape: one text stream per chapter, merged.
class ChapterTexts : public MergedStream {
public:
    // Inside the parentheses chapters means the parameter, which hides the member of the same
    // name, so the move fills the member from the argument.
    explicit ChapterTexts(std::vector<std::string> chapters) : chapters(std::move(chapters)) {}

protected:
    // Hands out one new text stream per call and advances the index; the null pointer signals that
    // no chapters are left.
    std::shared_ptr<InputStream> nextStream() override
    {
        if (next >= chapters.size()) {
            return nullptr;
        }
        return std::make_shared<XMLTextStream>(std::make_unique<MemoryStream>(chapters[next++]), "body");
    }
    // After a full pass the index equals the number of chapters, so without this reset nextStream
    // would give only null.
    void resetToStart() override { next = 0; }

private:
    std::vector<std::string> chapters;
    std::size_t next = 0;
};

TEST(XMLTextStream, MergedChaptersGiveTheBookTextLineByLine)
{
    ChapterTexts book({Chapter, "<html><head/><body><p>Second</p></body></html>"});
    ASSERT_TRUE(book.open());
    // A newline follows each chapter, the last one included. It is not in either chapter's markup,
    // so it comes from the merging.
    EXPECT_EQ(readAll(book, 100), "Hello World\nSecond\n");
}

} // namespace
