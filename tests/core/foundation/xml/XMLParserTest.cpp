/*
 * Checks XMLParser from the bytes of a stream to the calls on its handlers: choice of encoding,
 * reading in pieces, errors, entities, early stops, namespaces and name predicates. Most tests
 * feed a MemoryStream to a RecordingParser, then compare the recorded events, the parser's state
 * after the read, and often the captured log and the number of reads. readDocument returns true
 * even if the markup breaks off or the read is stopped, so isWellFormed and isInterrupted have to
 * be asked separately. It returns false when reading cannot start at all.
 */
#include "core/foundation/io/FileService.h"
#include "core/foundation/xml/BrokenNamePredicate.h"
#include "core/foundation/xml/FullNamePredicate.h"
#include "core/foundation/xml/IgnoreCaseNamePredicate.h"
#include "core/foundation/xml/SimpleNamePredicate.h"
#include "core/foundation/xml/XMLNamespace.h"
#include "tests/core/foundation/xml/MemoryStream.h"
#include "tests/core/foundation/xml/RecordingParser.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

// Returns everything the parser has recorded, not just this document's events: a parser used twice
// returns both unless its events are cleared in between. Broken markup passes the check on the
// result too, and the stream must be closed in either case.
std::string parse(RecordingParser& parser, const std::string& document)
{
    MemoryStream stream(document);
    EXPECT_TRUE(parser.readDocument(&stream));
    EXPECT_FALSE(stream.isOpen);
    return parser.events;
}

struct EncodingCase {
    const char* name;
    std::string document;
    std::string events;
};

class XMLParserEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(XMLParserEncoding, DecodesAsDeclaredOrAsUtf8)
{
    ScopedCapturingLogger capture;
    RecordingParser parser;
    EXPECT_EQ(parse(parser, GetParam().document), GetParam().events);
    EXPECT_TRUE(parser.isWellFormed());
    // Neither conversion nor a replaced byte is worth a log line, so the log must stay empty for
    // every case.
    EXPECT_EQ(capture.log().lines().size(), 0u);
}

// Longer than the 256 bytes that the parser reads first, so whatever follows it in a declaration
// lies outside that head.
const std::string LongHead(300, ' ');

// The UTF-16 bytes of a text, with a byte-order mark when asked.
std::string utf16(const std::u16string& text, bool little, bool mark)
{
    std::string bytes;
    // The mark is placed in front as an ordinary unit and so gets the same byte order as the text.
    // U+4E2D becomes 2D 4E in little-endian order and 4E 2D in big-endian.
    for (const char16_t unit : mark ? u"\uFEFF" + text : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

// The expected events are UTF-8 whatever the input used. "NoCloseInHead" shows which set was
// chosen: C3 A9 read as UTF-8 is one character, but as ISO-8859-1 it would be two. In
// "Iso2022JpShifts" the escape sequences switch between one-byte and two-byte characters and must
// not appear in the text.
INSTANTIATE_TEST_SUITE_P(
    Sniff, XMLParserEncoding,
    ::testing::Values(
        EncodingCase{"Latin1DoubleQuoted", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><p>caf\xE9 \xA0!</p>",
                     "<p>caf\xC3\xA9 \xC2\xA0!</p>"},
        EncodingCase{"Latin1SingleQuotedUpperCase",
                     "<?xml version='1.0' encoding='ISO-8859-1'?><p>\xC0 la carte</p>", "<p>\xC3\x80 la carte</p>"},
        EncodingCase{"Windows1252Punctuation",
                     "<?xml version=\"1.0\" encoding=\"windows-1252\"?><p>\x93q\x94 \x80 \x85 \x81</p>",
                     "<p>\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC \xE2\x80\xA6 \xC2\x81</p>"},
        EncodingCase{"Utf8WithoutDeclaration", "<p>\xE4\xB8\xAD\xE6\x96\x87</p>", "<p>\xE4\xB8\xAD\xE6\x96\x87</p>"},
        EncodingCase{"Utf8Bom", "\xEF\xBB\xBF<?xml version=\"1.0\"?><p>x</p>", "<p>x</p>"},
        // The declaration lies beyond the sniffed head, so the bytes are UTF-8.
        EncodingCase{"NoCloseInHead", "<?xml version=\"1.0\"" + LongHead + "encoding=\"iso-8859-1\"?><p>caf\xC3\xA9</p>",
                     "<p>caf\xC3\xA9</p>"},
        EncodingCase{"ShortDocument", "<a/>", "<a></a>"},
        // Sets the tokenizer lacks: the document is converted first.
        EncodingCase{"GbkDeclared", "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<r><p>ab\xD6\xD0</p></r>",
                     "<r><p>ab\xE4\xB8\xAD</p></r>"},
        EncodingCase{"Gb2312SingleQuoted", "<?xml version='1.0' encoding='gb2312'?><p>\xD6\xD0\xCE\xC4</p>",
                     "<p>\xE4\xB8\xAD\xE6\x96\x87</p>"},
        EncodingCase{"Big5", "<?xml version=\"1.0\" encoding=\"Big5\"?><p>\xA4\xA4\xA4\xE5</p>",
                     "<p>\xE4\xB8\xAD\xE6\x96\x87</p>"},
        EncodingCase{"ShiftJis", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><p>\x82\xA0\x82\xA2</p>",
                     "<p>\xE3\x81\x82\xE3\x81\x84</p>"},
        EncodingCase{"Iso2022JpShifts", "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><p>\x1B$B$\"\x1B(B</p>",
                     "<p>\xE3\x81\x82</p>"},
        EncodingCase{"Koi8r", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><p>\xF0\xD2\xC9</p>",
                     "<p>\xD0\x9F\xD1\x80\xD0\xB8</p>"},
        EncodingCase{"Latin1UnderAnotherName", "<?xml version=\"1.0\" encoding=\"latin1\"?><p>caf\xE9</p>",
                     "<p>caf\xC3\xA9</p>"},
        EncodingCase{"Utf16LittleEndianWithMark",
                     utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><p>\u4E2Dx</p>", true, true),
                     "<p>\xE4\xB8\xADx</p>"},
        EncodingCase{"Utf16BigEndianWithoutMark", utf16(u"<p>\u4E2Dx</p>", false, false),
                     "<p>\xE4\xB8\xADx</p>"},
        // A document whose bytes are UTF-8 whatever it names stays as it is.
        EncodingCase{"Utf8NamedGbk", "<?xml version=\"1.0\" encoding=\"gbk\"?><p>\xE4\xB8\xAD</p>",
                     "<p>\xE4\xB8\xAD</p>"},
        // A byte the set does not map becomes U+FFFD, and the text goes on.
        EncodingCase{"UnmappedByte", "<?xml version=\"1.0\" encoding=\"gbk\"?><p>a\x80" "b\xD6\xD0</p>",
                     "<p>a\xEF\xBF\xBD" "b\xE4\xB8\xAD</p>"}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

struct MalformedCase {
    const char* name;
    std::string document;
    bool damaged;
    std::string events;
    std::string logLine;
};

class XMLParserMalformed : public ::testing::TestWithParam<MalformedCase> {};

// Everything before the break reaches the handlers, the read still succeeds,
// and the log says what broke where.
TEST_P(XMLParserMalformed, KeepsEarlierEventsAndLogsWhereItBroke)
{
    ScopedCapturingLogger capture;
    RecordingParser parser;
    MemoryStream stream(GetParam().document, GetParam().damaged);
    EXPECT_TRUE(parser.readDocument(&stream));
    EXPECT_EQ(parser.events, GetParam().events);
    EXPECT_FALSE(parser.isWellFormed());
    // The whole list is compared, so one error has to give exactly one line. The cases leave out
    // the common beginning, which is added here.
    EXPECT_EQ(capture.log().lines(), std::vector<std::string>{"XMLReaderInternal " + GetParam().logLine});
}

// Lines and columns count from 1. In "<p>two</b>" column 9 is the 'b' of the end tag. "<p>tw" has
// five characters, so the position of the missing rest is column 6, and the 13 characters of the
// damaged input give column 14.
INSTANTIATE_TEST_SUITE_P(
    Errors, XMLParserMalformed,
    ::testing::Values(
        MalformedCase{"MismatchedTag", "<r>\n<p>one</p>\n<p>two</b>\n<p>three</p></r>", false,
                      "<r>\n<p>one</p>\n<p>two", "mismatched tag at line 3 column 9"},
        MalformedCase{"BreaksOff", "<r><p>one</p>\n<p>tw", false, "<r><p>one</p>\n<p>tw",
                      "no element found at line 2 column 6"},
        MalformedCase{"Empty", "", false, "", "no element found at line 1 column 1"},
        MalformedCase{"DamagedInput", "<r><p>one</p>", true, "<r><p>one</p>",
                      "damaged input data ends the document at line 1 column 14"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(XMLParser, SetNoConverterKnowsIsReadAsUtf8AndSaysSo)
{
    ScopedCapturingLogger capture;
    RecordingParser parser;
    // After the fallback to UTF-8, 0xD6 followed by '<' is no valid sequence. The text before it
    // still arrives, and the document counts as broken there.
    EXPECT_EQ(parse(parser, "<?xml version=\"1.0\" encoding=\"x-no-such-set\"?><p>x\xD6</p>"), "<p>x");
    EXPECT_FALSE(parser.isWellFormed());
    EXPECT_EQ(capture.log().count("no conversion from X-NO-SUCH-SET, read as UTF-8"), 1u);
}

TEST(XMLParser, ConvertedTextIsKeptUntilTheNextDocument)
{
    RecordingParser parser;
    parse(parser, "<?xml version=\"1.0\" encoding=\"gbk\"?><p>\xD6\xD0</p>");
    // The declaration is carried over unchanged and still names gbk although the text is now
    // UTF-8, so nobody should choose an encoding by it again.
    EXPECT_EQ(parser.decodedDocument(), "<?xml version=\"1.0\" encoding=\"gbk\"?><p>\xE4\xB8\xAD</p>");
    parse(parser, "<p>x</p>");
    // A document that needs no conversion leaves this empty. A caller that wants the converted
    // text has to copy it before the next read.
    EXPECT_EQ(parser.decodedDocument(), "");
}

TEST(XMLParser, DocumentTooLongToConvertIsCutShort)
{
    ScopedCapturingLogger capture;
    XMLParser parser;
    std::string document = "<?xml version=\"1.0\" encoding=\"gbk\"?><p>";
    // 40 MiB is well above the limit of 32 MiB, which is the 33554432 bytes in the log line. The
    // letter 'a' takes one byte before and after conversion, so the converted text has exactly the
    // length of the cut. The cut also loses the end tag, which leaves the document not
    // well-formed.
    document.append(40 * 1024 * 1024, 'a');
    document += "</p>";
    MemoryStream stream(document);
    EXPECT_TRUE(parser.readDocument(&stream));
    EXPECT_FALSE(parser.isWellFormed());
    EXPECT_EQ(parser.decodedDocument().size(), 32u * 1024 * 1024);
    EXPECT_EQ(capture.log().count("document in GB18030 cut at 33554432 bytes to be converted"), 1u);
}

TEST(XMLParser, HeadThatIsNotUtf8IsRefusedWithoutEvents)
{
    ScopedCapturingLogger capture;
    RecordingParser parser;
    // The bad byte stands inside the declaration. The ISO-8859-1 documents above have such bytes
    // in their text and are read, so a high byte near the start is not enough to be refused.
    // Unlike broken markup, this makes the read itself fail.
    MemoryStream stream("<?xml version=\"1.0\" encoding=\"\xFF\"?><p>x</p>");
    EXPECT_FALSE(parser.readDocument(&stream));
    EXPECT_EQ(parser.events, "");
    EXPECT_FALSE(stream.isOpen);
    EXPECT_EQ(capture.log().count("readDocument !UnicodeUtil::isUtf8String(abc) : <?xml"), 1u);
}

TEST(XMLParser, MissingOrUnopenableStreamIsRefusedAndLogged)
{
    ScopedCapturingLogger capture;
    RecordingParser parser;
    TempDir dir;
    // The cast picks the overload for streams. A null pointer is an allowed argument that fails
    // like a stream that cannot be opened, and each of the two calls logs the same line once,
    // hence the count of 2.
    EXPECT_FALSE(parser.readDocument(static_cast<InputStream*>(nullptr)));
    EXPECT_FALSE(parser.readDocument(FileService(dir.file("missing.xhtml"))));
    EXPECT_EQ(capture.log().count("readDocument inputStream == 0 || !inputStream->open()"), 2u);
}

TEST(XMLParser, ReadsAPlainFileThroughItsHandle)
{
    TempDir dir;
    const std::string path = dir.write("ch1.xhtml", "<html><body><p>one</p></body></html>");
    RecordingParser parser;
    EXPECT_TRUE(parser.readDocument(FileService(path)));
    EXPECT_EQ(parser.events, "<html><body><p>one</p></body></html>");
}

TEST(XMLParser, ReadsArchiveEntriesUnderBothDelimiters)
{
    std::string body;
    // The paragraphs come to nearly 6000 bytes, far more than the first 256, so the parser has to
    // go on reading in the middle of a compressed entry.
    for (int i = 0; i < 400; ++i) {
        body += "<p>line " + std::to_string(i) + "</p>";
    }
    const std::string chapter = "<html><body>" + body + "</body></html>";
    TempDir dir;
    const std::string book = ZipFixture::epub()
                                 .deflated("OEBPS/Text/ch1.xhtml", chapter)
                                 .stored("OEBPS/Text/latin.xhtml",
                                         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><p>\xE9t\xE9</p>")
                                 .writeTo(dir.file("book.epub"));
    // The path of an entry is built with the delimiter of the manager installed for this pass, and
    // both kinds must lead to the same bytes. The second entry is stored uncompressed and declares
    // another encoding, so it covers the other way of reading an archive.
    for (char delimiter : {':', '?'}) {
        TestFSManager manager(delimiter);
        RecordingParser parser;
        EXPECT_TRUE(parser.readDocument(FileService(manager.entryPath(book, "OEBPS/Text/ch1.xhtml"))));
        EXPECT_EQ(parser.events, chapter);
        EXPECT_TRUE(parser.isWellFormed());
        RecordingParser latin;
        EXPECT_TRUE(latin.readDocument(FileService(manager.entryPath(book, "OEBPS/Text/latin.xhtml"))));
        EXPECT_EQ(latin.events, "<p>\xC3\xA9t\xC3\xA9</p>");
    }
}

TEST(XMLParser, StreamsEveryPieceSizeWithoutSeekingBack)
{
    for (std::size_t size : {8u, 255u, 256u, 257u, 65535u, 65536u, 65537u, 200000u}) {
        std::string text;
        // The tags "<r>" and "</r>" take 7 bytes, so the text fills the rest and the document has
        // exactly the wanted size. The smallest size, 8, leaves one letter; a size below 7 would
        // wrap around, as the type is unsigned.
        for (std::size_t i = 0; text.size() < size - 7; ++i) {
            text += static_cast<char>('a' + i % 26);
        }
        MemoryStream stream("<r>" + text + "</r>");
        ASSERT_EQ(stream.bytes.size(), size);
        RecordingParser parser;
        EXPECT_TRUE(parser.readDocument(&stream));
        EXPECT_EQ(parser.events, "<r>" + text + "</r>") << size;
        EXPECT_TRUE(parser.isWellFormed()) << size;
        EXPECT_EQ(stream.seeks, 0) << size;
        // One head read, then one read per further 64 KiB piece.
        EXPECT_EQ(stream.reads, size < 256 ? 1 : 2 + static_cast<int>(size / 65536)) << size;
    }
}

TEST(XMLParser, PiecesGrowWhileOneTokenLasts)
{
    // Pieces inside one token give no callback; the tokenizer would scan the
    // token again from its start with each, so they double instead.
    const std::string filler(4u << 20, 'x');
    // A comment and an attribute value are each one token, here of 4 MiB. The recorder writes
    // neither of them, so the test looks for the element that comes after.
    for (const std::string& token : {"<!--" + filler + "-->", "<a style=\"" + filler + "\"/>"}) {
        MemoryStream stream("<r>" + token + "<b>after</b></r>");
        RecordingParser parser;
        EXPECT_TRUE(parser.readDocument(&stream));
        EXPECT_TRUE(parser.isWellFormed());
        EXPECT_NE(parser.events.find("<b>after</b></r>"), std::string::npos);
        // At a constant 64 KiB, 4 MiB would take about 64 reads, so a limit of 12 can only be kept
        // if the pieces grow.
        EXPECT_LE(stream.reads, 12);
        EXPECT_EQ(parser.documentBytes(), stream.bytes.size());
    }
}

TEST(XMLParser, DocumentNestedTooDeeplyIsCutShort)
{
    // The document is well-formed and only its depth is too great. Exactly MaxDepth start tags are
    // delivered, and "deep" stands inside the innermost element, so it must not arrive.
    const int depth = XMLParser::MaxDepth + 500;
    std::string document;
    for (int i = 0; i < depth; ++i) {
        document += "<d>";
    }
    document += "deep";
    for (int i = 0; i < depth; ++i) {
        document += "</d>";
    }
    ScopedCapturingLogger capture;
    RecordingParser parser;
    MemoryStream stream(document);
    EXPECT_TRUE(parser.readDocument(&stream));
    EXPECT_FALSE(parser.isWellFormed());
    std::size_t starts = 0;
    for (std::size_t at = parser.events.find("<d>"); at != std::string::npos; at = parser.events.find("<d>", at + 1)) {
        ++starts;
    }
    EXPECT_EQ(starts, static_cast<std::size_t>(XMLParser::MaxDepth));
    EXPECT_EQ(parser.events.find("deep"), std::string::npos);
    EXPECT_EQ(capture.log().count("nested deeper"), 1u);

    // The next document starts at depth 0 again.
    MemoryStream shallow("<r><d>x</d></r>");
    EXPECT_TRUE(parser.readDocument(&shallow));
    EXPECT_TRUE(parser.isWellFormed());
}

TEST(XMLParser, WatchedCancelStopsTheReadBetweenPieces)
{
    std::atomic<bool> cancel{false};
    RecordingParser parser;
    parser.watchCancel(&cancel);
    // The flag is set by the first start tag, early in the first piece, yet that piece is still
    // delivered to its end. This is the difference from interrupt(), after which no further event
    // arrives.
    parser.onStart = [&cancel](const char*, const char**) { cancel.store(true); };
    MemoryStream stream("<r>" + std::string(300000, 'x') + "</r>");
    EXPECT_TRUE(parser.readDocument(&stream));
    EXPECT_TRUE(parser.isInterrupted());
    EXPECT_EQ(stream.reads, 2);  // the first piece only
    EXPECT_LT(parser.events.size(), 70000u);

    // Not cleared by the parser: a set flag stops the next read before its first piece.
    MemoryStream next("<r>y</r>");
    // The flag belongs to the caller, and the parser keeps a pointer to it. It therefore has to
    // outlive the reads, which holds here because it is declared before both parsers.
    RecordingParser watching;
    watching.watchCancel(&cancel);
    // The result is true although nothing was read out of the document, so success alone does not
    // tell a caller that any text has arrived.
    EXPECT_TRUE(watching.readDocument(&next));
    EXPECT_EQ(watching.events, "");
}

TEST(XMLParser, NamedEntitiesOfXhtmlGiveTheirCharactersWithoutADtd)
{
    const struct {
        const char* body;
        const char* text;
    } cases[] = {
        {"n&nbsp;b", "n\xC2\xA0" "b"},
        {"&mdash;", "\xE2\x80\x94"},
        {"&hellip;", "\xE2\x80\xA6"},
        {"&copy;&eacute;&Eacute;&yuml;", "\xC2\xA9\xC3\xA9\xC3\x89\xC3\xBF"},
        {"&Omega;&sigmaf;&hearts;&rArr;", "\xCE\xA9\xCF\x82\xE2\x99\xA5\xE2\x87\x92"},
        {"&ldquo;&euro;&zwj;&OElig;", "\xE2\x80\x9C\xE2\x82\xAC\xE2\x80\x8D\xC5\x92"},
        // Unknown names, and names in the wrong case, vanish without an error.
        {"a&unknown;b&NBSP;c", "abc"},
        {"a&nbsp;b &amp; &#x4E2D;&#20013;&lt;", "a\xC2\xA0" "b & \xE4\xB8\xAD\xE4\xB8\xAD<"},
    };
    for (const auto& c : cases) {
        ScopedCapturingLogger capture;
        // Without a document type, XML makes an undeclared entity an error; with one that names an
        // external DTD, it may be skipped. Both forms must give the same text and stay
        // well-formed, and the parser is new each time because events add up.
        for (const char* doctype : {"", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                                        "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"}) {
            RecordingParser parser;
            EXPECT_EQ(parse(parser, std::string(doctype) + "<p>" + c.body + "</p>"), std::string("<p>") + c.text + "</p>")
                << c.body;
            EXPECT_TRUE(parser.isWellFormed()) << c.body;
        }
        EXPECT_EQ(capture.log().lines().size(), 0u) << c.body;
    }
}

TEST(XMLParser, NestedEntityExpansionStopsQuicklyWithALoggedError)
{
    std::string document = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY l0 \"lol\">";
    // Each level refers ten times to the one below, so l10 stands for ten to the tenth power
    // copies of "lol", about 30 GB, from a document of a few hundred bytes.
    for (int level = 1; level <= 10; ++level) {
        document += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            document += "&l" + std::to_string(level - 1) + ";";
        }
        document += "\">";
    }
    document += "]><r>&l10;</r>";

    ScopedCapturingLogger capture;
    RecordingParser parser;
    const auto start = std::chrono::steady_clock::now();
    MemoryStream stream(document);
    EXPECT_TRUE(parser.readDocument(&stream));
    // The limits on time and size are wide. They do not measure speed but show that the expansion
    // was stopped and not carried out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_LT(parser.events.size(), 64u << 20);
    EXPECT_FALSE(parser.isWellFormed());
    EXPECT_EQ(capture.log().count("amplification"), 1u);
}

TEST(XMLParser, ExternalEntitiesAreNeverLoaded)
{
    TempDir dir;
    // The file exists and can be read, so its absence from the events means that the entity was
    // not loaded, and not that loading failed. The brackets show that the text around the
    // reference still arrives.
    const std::string secret = dir.write("secret.txt", "SECRET");
    RecordingParser parser;
    EXPECT_EQ(parse(parser, "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + secret + "\">]><r>[&ext;]</r>"),
              "<r>[]</r>");
}

TEST(XMLParser, InterruptStopsDeliveryAtOnceAndEndsTheReadAfterTheChunk)
{
    RecordingParser parser;
    parser.onStart = [&parser](const char* tag, const char**) {
        if (std::string(tag) == "stop") {
            parser.interrupt();
        }
    };
    std::string document = "<r><a>x</a><stop/><b>y</b>" + std::string(5000, ' ') + "<c/></r>";
    MemoryStream stream(document);
    EXPECT_TRUE(parser.readDocument(&stream));
    // Not even the end tag of "stop" is delivered. Stopping from inside a handler is no error in
    // the document, which is why isWellFormed stays true below.
    EXPECT_EQ(parser.events, "<r><a>x</a><stop>");
    EXPECT_TRUE(parser.isInterrupted());
    EXPECT_TRUE(parser.isWellFormed());
    EXPECT_EQ(stream.reads, 2);  // the first chunk only
}

TEST(XMLParser, ReusedParserStartsEachDocumentClean)
{
    ScopedCapturingLogger capture;
    RecordingParser parser(true);
    parser.onStart = [&parser](const char* tag, const char**) {
        if (std::string(tag) == "stop") {
            // Setting a message also stops the read, as the check of isInterrupted below shows, so
            // a reader that gives up needs no separate call of interrupt().
            parser.setErrorMessage("reader gave up");
        }
    };
    parse(parser, "<r xmlns:dc=\"urn:dc\"><stop/><x/>");
    EXPECT_TRUE(parser.isInterrupted());
    EXPECT_EQ(parser.errorMessage(), "reader gave up");
    // Leaves a second kind of old state behind, a broken document, before the third one has to
    // start clean.
    parse(parser, "<r><p>broken</q>");
    EXPECT_FALSE(parser.isWellFormed());

    // The parser clears its own state with each document, but the recorder's string is not part of
    // that.
    parser.events.clear();
    // Starts as true so that the test fails if the handler is not called. The first document bound
    // dc and was stopped with its root element open, so no end tag could remove that binding.
    bool dcBound = true;
    parser.onStart = [&](const char*, const char**) { dcBound = parser.namespaces().count("dc") > 0; };
    EXPECT_EQ(parse(parser, "<r><p>next</p></r>"), "<r><p>next</p></r>");
    EXPECT_FALSE(parser.isInterrupted());
    EXPECT_TRUE(parser.isWellFormed());
    EXPECT_FALSE(dcBound);
    EXPECT_EQ(parser.errorMessage(), "reader gave up");  // kept until set again
}

TEST(XMLParser, NamespaceMapsFollowTheElementTree)
{
    RecordingParser parser(true);
    std::vector<std::string> seen;
    std::vector<const XMLParser::NamespaceMap*> maps;
    parser.onStart = [&](const char* tag, const char**) {
        std::string line = tag;
        for (const auto& [prefix, ns] : parser.namespaces()) {
            line += " " + prefix + "=" + ns;
        }
        seen.push_back(line);
        // Keeps only addresses, to compare them below. They must not be followed after the read,
        // since a map may be gone once its element has ended.
        maps.push_back(&parser.namespaces());
    };
    parse(parser, "<package xmlns=\"urn:opf\" xmlnsx=\"no\" xmlns:x-y=\"urn:xy\">"
                  "<metadata xmlns:dc=\"urn:dc\"><dc:title xmlns=\"urn:inner\"/><dc:creator/></metadata>"
                  "<manifest/></package>");
    // The default namespace is listed under an empty prefix, and "xmlnsx" is no declaration
    // although it begins like one. The inner default on dc:title holds for that element alone:
    // dc:creator sees urn:opf again, and manifest no longer sees dc.
    EXPECT_EQ(seen, (std::vector<std::string>{"package =urn:opf x-y=urn:xy", "metadata =urn:opf dc=urn:dc x-y=urn:xy",
                                              "dc:title =urn:inner dc=urn:dc x-y=urn:xy",
                                              "dc:creator =urn:opf dc=urn:dc x-y=urn:xy",
                                              "manifest =urn:opf x-y=urn:xy"}));
    // Elements without declarations share their parent's map.
    EXPECT_EQ(maps[3], maps[1]);
    EXPECT_EQ(maps[4], maps[0]);
    EXPECT_TRUE(parser.namespaces().empty());
}

TEST(XMLParser, WithoutNamespaceProcessingTheMapStaysEmpty)
{
    RecordingParser parser;
    // Starts as false, so the test also fails if the start handler does not run.
    bool empty = false;
    parser.onStart = [&](const char*, const char**) { empty = parser.namespaces().empty(); };
    parse(parser, "<r xmlns=\"urn:a\" xmlns:dc=\"urn:dc\"/>");
    EXPECT_TRUE(empty);
}

TEST(XMLParser, TestTagMatchesPrefixedAndDefaultNames)
{
    RecordingParser parser(true);
    std::vector<bool> results;
    parser.onStart = [&](const char* tag, const char**) {
        if (std::string(tag) != "title" && std::string(tag) != "dc:title") {
            return;
        }
        results.push_back(parser.testTag(XMLNamespace::DublinCore, "title", tag));
        results.push_back(parser.testTag(XMLNamespace::OpenPackagingFormat, "title", tag));
    };
    parse(parser, "<package xmlns=\"" + XMLNamespace::OpenPackagingFormat + "\" xmlns:dc=\"" +
                      XMLNamespace::DublinCore + "\"><dc:title/><title/><title xmlns=\"" + XMLNamespace::DublinCore +
                      "\"/></package>");
    // Two results for each title element. "dc:title" belongs to Dublin Core by its prefix, the
    // plain "title" to the package format by the default namespace, and the last "title" to Dublin
    // Core because it declares a default of its own.
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, true, true, false}));

    RecordingParser unbound(true);
    bool result = true;
    unbound.onStart = [&](const char* tag, const char**) {
        result = unbound.testTag(XMLNamespace::DublinCore, "title", tag);
    };
    parse(unbound, "<dc:title/>");  // an unbound prefix is a well-formed name without namespaces
    EXPECT_FALSE(result);
}

TEST(XMLParser, NamePredicatesAndAttributeLookups)
{
    RecordingParser parser(true);
    std::vector<std::string> found;
    std::map<std::string, std::string> map;
    parser.onStart = [&](const char* tag, const char** attributes) {
        // The svg element reaches this handler as well, and without the return its lookups would
        // put extra entries in front of the expected ones.
        if (std::string(tag) != "image") {
            return;
        }
        const XMLParser::FullNamePredicate xlinkHref(XMLNamespace::XLink, "href");
        const XMLParser::BrokenNamePredicate anyHref("href");
        const XMLParser::SimpleNamePredicate width("width");
        const XMLParser::IgnoreCaseNamePredicate height("height");
        for (const XMLParser::NamePredicate* predicate :
             std::initializer_list<const XMLParser::NamePredicate*>{&xlinkHref, &anyHref, &width, &height}) {
            const char* value = parser.attributeValue(attributes, *predicate);
            found.push_back(value != nullptr ? value : "-");
        }
        const char* plain = XMLParser::attributeValue(attributes, "l:href");
        found.push_back(plain != nullptr ? plain : "-");
        map = XMLParser::attributeMap(attributes);
    };
    parse(parser, "<svg xmlns:l=\"" + XMLNamespace::XLink +
                      "\"><image other:href=\"a.png\" l:href=\"b.png\" HEIGHT=\"5\" Width=\"9\"/></svg>");
    // The full name resolves the prefix l through the namespaces and finds b.png, whereas the
    // broken one accepts whatever prefix comes first and finds a.png. "width" does not match
    // "Width" because the simple name is compared exactly, and "height" matches "HEIGHT". The last
    // lookup compares the written name, prefix included. A lookup that finds nothing returns null,
    // shown as "-".
    EXPECT_EQ(found, (std::vector<std::string>{"b.png", "a.png", "-", "5", "b.png"}));
    EXPECT_EQ(map, (std::map<std::string, std::string>{
                       {"other:href", "a.png"}, {"l:href", "b.png"}, {"HEIGHT", "5"}, {"Width", "9"}}));
}

TEST(XMLParser, NamePredicateTable)
{
    const RecordingParser parser;  // outside a document: no namespace is bound
    const XMLParser::IgnoreCaseNamePredicate body("body");
    const XMLParser::IgnoreCaseNamePredicate upperBody("Body");
    const XMLParser::SimpleNamePredicate simple("Body");
    const XMLParser::BrokenNamePredicate broken("href");
    const XMLParser::FullNamePredicate unprefixed("", "href");
    // Holds a reference to the predicate, so the predicates are declared first and outlive the
    // table.
    struct Case {
        const XMLParser::NamePredicate& predicate;
        std::string name;
        bool accepted;
    };
    // IgnoreCaseNamePredicate has to be given a lower-case name: built with "Body" it accepts
    // neither "Body" nor "body". BrokenNamePredicate allows one prefix at most, so "x:y:href" is
    // refused. FullNamePredicate with an empty namespace does not even accept the plain "href"
    // here.
    const Case cases[] = {
        {body, "BODY", true},       {body, "Body", true},       {body, "body", true},        {body, "bodyx", false},
        {body, "bod", false},       {upperBody, "Body", false}, {upperBody, "body", false},  {simple, "Body", true},
        {simple, "body", false},    {broken, "href", true},     {broken, "x:href", true},    {broken, "x:y:href", false},
        {broken, "hrefs", false},   {unprefixed, "href", false}, {unprefixed, "x:href", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.predicate.accepts(parser, c.name), c.accepted) << c.name;
        // The overloads for std::string and for C strings have to agree on every row.
        EXPECT_EQ(c.predicate.accepts(parser, c.name.c_str()), c.accepted) << c.name;
    }
}

} // namespace
