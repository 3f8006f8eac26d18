/*
 * Checks that input handed over in pieces reaches a parser as one document, and that text can be
 * collected from a chosen element on. HandlerLog stands in for a parser and writes the stream's
 * callbacks into one string, so a single comparison covers both their order and their data. The
 * later tests use actual parsers, fed either buffer by buffer or from a MemoryStream.
 */
#include "core/foundation/xml/PlainAsynchronousInputStream.h"
#include "core/foundation/xml/XMLTextReader.h"
#include "tests/core/foundation/xml/MemoryStream.h"
#include "tests/core/foundation/xml/RecordingParser.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The title lies outside the body, the Body tag has mixed case and an attribute, and a lone space
// separates the paragraphs, so tag matching and whitespace handling both show in the result.
const std::string Chapter = "<?xml version=\"1.0\"?><html><head><title>Head</title></head>"
                            "<Body class=\"c\"><p>Hello</p> <p>W<b>or</b>ld</p></Body></html>";

class HandlerLog : public AsynchronousInputStream::Handler {
public:
    void initialize(const char* encoding) override { calls += std::string("init:") + (encoding ? encoding : "null") + ";"; }
    void shutdown() override { calls += "shutdown;"; }
    bool handleBuffer(const char* data, std::size_t length) override
    {
        calls += "buffer:" + std::string(data, length) + ";";
        // False for an empty buffer, which lets the test see that processInput passes the
        // handler's result on.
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
    // The false result before this does not end the stream: the next call still reaches shutdown.
    stream.setEof();
    EXPECT_TRUE(stream.processInput(handler));
    EXPECT_EQ(handler.calls, "init:utf-8;buffer:ab;buffer:c;buffer:;shutdown;");

    HandlerLog plain;
    PlainAsynchronousInputStream noEncoding;
    noEncoding.setBuffer("x", 1);
    noEncoding.processInput(plain);
    EXPECT_EQ(plain.calls, "init:null;buffer:x;");
}

TEST(PlainAsynchronousInputStream, DrivesAParserAcrossBuffersLikeOneDocument)
{
    RecordingParser parser(true);
    PlainAsynchronousInputStream stream;
    // The cut falls inside text while r and a:p are open, so the open elements and the prefix a
    // must outlive the first readDocument call.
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

} // namespace
