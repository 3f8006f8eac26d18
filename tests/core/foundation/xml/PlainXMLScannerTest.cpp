/*
 * Checks that reading XML through the quick scan gives the same result as reading it through the
 * tokenizer. Each document goes through a DetailParser twice, once with the scan allowed and once
 * without, and the two event strings and well-formedness verdicts are compared, so the tokenizer
 * serves as the reference. PlainXMLScanner is also called directly, to fix which documents it
 * takes. The inputs are small hand-written cases, a damaged stream, two generated long documents
 * and the XML files of sample books.
 */
#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/xml/PlainXMLScanner.h"
#include "core/foundation/xml/XMLParser.h"
#include "tests/core/foundation/xml/BookDocuments.h"
#include "tests/core/foundation/xml/MemoryStream.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes every event with its attributes: "<tag name=value ...>", "</tag>"
// and the text, runs joined. Scans plain documents or leaves every one to
// the tokenizer.
class DetailParser : public XMLParser {
public:
    explicit DetailParser(bool scans) : scans(scans) {}

    void startElementHandler(const char* tag, const char** attributes) override
    {
        events += "<" + std::string(tag);
        // The array alternates names and values and ends with a null name, hence the step of two.
        // Attributes are written in the order given, and the brackets make an empty value or
        // spaces at its ends visible when two reads are compared.
        for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
            events += " " + std::string(attribute[0]) + "=[" + attribute[1] + "]";
        }
        events += ">";
    }
    void endElementHandler(const char* tag) override { events += "</" + std::string(tag) + ">"; }
    void characterDataHandler(const char* text, std::size_t length) override { events.append(text, length); }
    // This answer is the one thing that differs between the two reads of a document, so any
    // difference in the events comes from the scan.
    bool plainMarkupExpected() const override { return scans; }

    std::string events;

private:
    const bool scans;
};

struct Read {
    std::string events;
    bool wellFormed;
};

// Reads the document with a fresh parser and stream, so nothing carries over from one read to the
// next. The read is expected to succeed even for broken markup, whose verdict comes from
// isWellFormed. The logger keeps the expected complaints out of the test output, and they are not
// compared.
Read read(bool scans, const std::string& document, bool damaged = false)
{
    ScopedCapturingLogger quiet;
    DetailParser parser(scans);
    MemoryStream stream(document, damaged);
    EXPECT_TRUE(parser.readDocument(&stream));
    return {parser.events, parser.isWellFormed()};
}

struct Case {
    const char* name;
    std::string document;
    // Whether the scan takes it; the tokenizer reads the others.
    bool plain;
};

class PlainXMLScannerCases : public ::testing::TestWithParam<Case> {};

// A reader that scans gets what the tokenizer gives, event for event, for
// documents the scan takes and for those it leaves.
TEST_P(PlainXMLScannerCases, GivesTheTokenizersEvents)
{
    const Case& c = GetParam();
    // Asks the scanner alone first. Matching events would not show whether the scan took the
    // document or left it to the tokenizer.
    EXPECT_EQ(PlainXMLScanner(c.document).scan(), c.plain);
    const Read scanned = read(true, c.document);
    const Read tokenized = read(false, c.document);
    EXPECT_EQ(scanned.events, tokenized.events);
    EXPECT_EQ(scanned.wellFormed, tokenized.wellFormed);
    // The case name takes part in the check: a name that begins with "Left" marks a document that
    // is well-formed although the scan refuses it. "LeftCdata" must be well-formed, while
    // "Mismatched" must not. A new case of the first kind needs the prefix, or this line fails.
    EXPECT_EQ(tokenized.wellFormed, c.plain || std::string(c.name).rfind("Left", 0) == 0);
}

// Mixes line ends, both kinds of quotes, prefixed names, a percent escape and empty elements with
// and without a space before the slash, all of which the scan has to take.
const std::string Package =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">\n"
    "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:language>en</dc:language></metadata>\n"
    "  <manifest>\n"
    "    <item id=\"c1\" href=\"text/c%201.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
    "    <item id='css' href='s.css' media-type='text/css' />\n"
    "  </manifest>\n"
    "  <spine toc=\"ncx\"><itemref idref=\"c1\"/></spine>\n"
    "</package>\n";

// In "AttributeWhiteSpace" XML turns a tab or line end in a value into a space and counts \r\n as
// one line end, so "\r\n" gives one space and "\n\r" two. In "References", &#10; is a character
// reference and so remains a line feed. The names become parts of test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Documents, PlainXMLScannerCases,
    ::testing::Values(
        Case{"Package", Package, true},
        Case{"AttributeWhiteSpace", "<a v=\"x\ty\r\nz\n\rw \"/>", true},
        Case{"References", "<a v=\"&#65;&#x42;&#x4e2D;&#10;&amp;\">&lt;&gt;&quot;&apos;&#x1F600;&#9;</a>", true},
        Case{"LineEnds", "<a>\r\nx\ry\r\n\n</a>", true},
        Case{"Comments", "<!-- c --><a><!-- - x \xE4\xB8\xAD --><b/></a><!-- e -->\n", true},
        Case{"BomAndStandalone", "\xEF\xBB\xBF<?xml version='1.0' standalone='yes'?><a/>", true},
        Case{"DeclarationSpaces", "<?xml  version = '1.0'  encoding = 'utf-8' ?>\n<a/>", true},
        Case{"PrefixedNames", "<opf:package xmlns:opf=\"u\"><dc:x a:b.c-d_e=\"1\">t</dc:x></opf:package>", true},
        Case{"Utf8Text", "<a t=\"\xE4\xB8\xAD\xE6\x96\x87\">\xC3\x9C \xF0\x9F\x98\x80 \x7F</a>", true},
        Case{"SpacesInTags", "<a  x = \"1\"\n y='2' ></a >", true},
        Case{"QuotesInValues", "<a x=\"it's\" y='say \"hi\"'>]] ] > </a>", true},
        Case{"LeftDocumentType", "<!DOCTYPE a><a/>", false},
        Case{"LeftNamedEntity", "<a>&nbsp;x&eacute;</a>", false},
        Case{"LeftInstruction", "<a><?pi x?></a>", false},
        Case{"LeftStylesheetInstruction", "<?xml-stylesheet href='a'?><a/>", false},
        Case{"LeftCdata", "<a><![CDATA[x<y]]></a>", false},
        Case{"LeftVersion", "<?xml version='1.1'?><a/>", false},
        Case{"LeftNonAsciiName", "<a\xC3\xA9/>", false},
        Case{"Mismatched", "<a><b></a></b>", false},
        Case{"DuplicateAttribute", "<a x='1' x='2'/>", false},
        Case{"LessThanInValue", "<a x='<'/>", false},
        Case{"AttributesTouching", "<a x='1'y='2'/>", false},
        Case{"AttributeWithoutValue", "<a x/>", false},
        Case{"TextAfterRoot", "<a/>x", false},
        Case{"TwoRoots", "<a/><b/>", false},
        Case{"CdataEndInText", "<a>]]></a>", false},
        Case{"BrokenUtf8", "<a>\xC3\x28</a>", false},
        Case{"ControlCharacter", "<a>\x01</a>", false},
        Case{"Overlong", "<a>\xC0\xAF</a>", false},
        Case{"Surrogate", "<a>\xED\xA0\x80</a>", false},
        Case{"NonCharacter", "<a>\xEF\xBF\xBE</a>", false},
        Case{"NulReference", "<a>&#0;</a>", false},
        Case{"SurrogateReference", "<a>&#xD800;</a>", false},
        Case{"EmptyReference", "<a>&#;</a>", false},
        Case{"BareAmpersand", "<a>a & b</a>", false},
        Case{"DoubleHyphenInComment", "<a><!-- a -- b --></a>", false},
        Case{"Unclosed", "<a><b></b>", false},
        Case{"DeclarationNotFirst", " <?xml version='1.0'?><a/>", false},
        Case{"Empty", "", false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PlainXMLScannerTest, DamagedInputIsTheTokenizersToReport)
{
    // Package is complete and well-formed, but the stream reports a failure once its last byte is
    // read. A scan that judged the bytes alone would call the document good, so the stream's state
    // has to count as well.
    const Read scanned = read(true, Package, true);
    const Read tokenized = read(false, Package, true);
    EXPECT_EQ(scanned.events, tokenized.events);
    EXPECT_FALSE(scanned.wellFormed);
    EXPECT_FALSE(tokenized.wellFormed);
}

TEST(PlainXMLScannerTest, ADocumentLongerThanAPieceIsReadWhole)
{
    std::string document = "<a>";
    for (int i = 0; i < 20000; ++i) {
        document += "<item id=\"i" + std::to_string(i) + "\" href=\"x.html\"/>\n";
    }
    document += "</a>";
    // Makes sure the document really spans more than three pieces of 64 KiB, so that shortening
    // the loop cannot turn this into a test of one piece.
    ASSERT_GT(document.size(), 3u * 64u * 1024u);
    EXPECT_TRUE(PlainXMLScanner(document).scan());
    const Read scanned = read(true, document);
    EXPECT_TRUE(scanned.wellFormed);
    EXPECT_EQ(scanned.events, read(false, document).events);
}

// A document too long to hold for a scan goes through the tokenizer, the
// part read for the scan first and the rest streamed after it.
TEST(PlainXMLScannerTest, ADocumentBeyondTheScanLimitStreamsWhole)
{
    std::string document = "<a>";
    // The size ends the loop, and the counter only makes each id different. An item lost or given
    // twice where the held part meets the streamed rest therefore shows up in the comparison.
    for (int i = 0; document.size() < 5u * 1024u * 1024u; ++i) {
        document += "<item id=\"i" + std::to_string(i) + "\" href=\"chapter/x.html\"/>\n";
    }
    document += "</a>";
    const Read withScan = read(true, document);
    EXPECT_TRUE(withScan.wellFormed);
    EXPECT_EQ(withScan.events, read(false, document).events);
}

// The packages, tables of contents and chapters of real books: those the
// scan takes it reads as the tokenizer does.
TEST(PlainXMLScannerTest, TheSampleBooksDocumentsGiveTheTokenizersEvents)
{
    for (const char* name : {"live-manual-en.epub", "live-manual-de.epub"}) {
        const std::string path = Corpus::book(name);
        if (path.empty()) {
            // Skipping returns from the whole test, so if the first book is missing the second is
            // not tried either.
            GTEST_SKIP() << name << " is not available";
        }
        int scanned = 0;
        for (const BookDocument& bookDocument : bookDocuments(path)) {
            const std::string& entry = bookDocument.entry;
            const FileService file(bookDocument.path);
            std::string document;
            const std::unique_ptr<InputStream> stream = file.inputStream();
            ASSERT_TRUE(stream && stream->open()) << entry;
            // The buffer gets the size the stream reports and is then cut to the bytes actually
            // read, so a short read leaves no zero bytes at the end for the scanner to refuse.
            document.resize(stream->sizeOfOpened());
            document.resize(stream->read(&document[0], document.size()));
            stream->close();
            // The count keeps the comparison meaningful. If the scan refused every document, both
            // reads would go through the tokenizer and agree without testing anything.
            scanned += PlainXMLScanner(document).scan() ? 1 : 0;
            const Read withScan = read(true, document);
            const Read tokenized = read(false, document);
            EXPECT_EQ(withScan.events, tokenized.events) << name << " " << entry;
            EXPECT_EQ(withScan.wellFormed, tokenized.wellFormed) << name << " " << entry;
        }
        EXPECT_GT(scanned, 0) << name;
    }
}

}  // namespace
