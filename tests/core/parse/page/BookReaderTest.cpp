/*
 * Feeds a BookReader text, paragraphs, inline runs and images and checks that its two outputs
 * agree: the block data written to a cache file and the pages laid out by the page service. The
 * fixture owns the book, the model's per-block tables and the reader. Its helpers send content in
 * the order the parser would, and others decode a block or list its page starts. A test selects a
 * block with setBlockIndex, feeds it, and calls flush before it decodes anything.
 */
#include "core/parse/page/BookReader.h"

#include "tests/core/parse/page/PageServiceFixture.h"

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/page/PageService.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeLocalService.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The kind that appears as "begin 53" in the decoded events.
constexpr TextType Link = 53;

// Low byte first: 640 (0x0280) becomes 80 02. The masks also make negative values come out in
// two's complement, which the BMP with height -600 needs.
std::string le16(int value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string le32(int value)
{
    return le16(value & 0xFFFF) + le16((value >> 16) & 0xFFFF);
}

// The same four bytes as le32 in reverse order, as PNG stores its sizes.
std::string be32(int value)
{
    const std::string little = le32(value);
    return {little[3], little[2], little[1], little[0]};
}

// Gives each image head the same 40 bytes, filling with zeros; a longer head is cut to that
// length.
std::string padded(std::string head)
{
    head.resize(40, '\0');
    return head;
}

std::string png(int width, int height)
{
    // The explicit length of 16 is needed because the signature and chunk length contain zero
    // bytes, where a plain C string would end. Width then falls at offset 16 and height at offset
    // 20.
    return padded(std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + be32(width) + be32(height));
}

std::string gif(int width, int height)
{
    // The sizes follow the six signature bytes directly: width at offset 6, height at offset 8,
    // two bytes each.
    return padded("GIF89a" + le16(width) + le16(height));
}

std::string bmp(int width, int height)
{
    // Sixteen zero bytes after "BM" place the width at offset 18 and the height at offset 22.
    return padded("BM" + std::string(16, '\0') + le32(width) + le32(height));
}

std::string jpeg()
{
    // Carries no dimensions; tests that need a JPEG's size register it with the fake host through
    // setJpegSize. The length of 10 keeps the zero byte inside the string.
    return padded(std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
}

std::string sizeText(const ReaderImageSizeHY& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string sizeText(const std::optional<ReaderImageSizeHY>& size)
{
    // "none" means no displayed size was returned, which is different from "0x0", a size that is
    // unknown.
    return size ? sizeText(*size) : "none";
}

TextStyle::Unit pt(double value) { return {value, TextStyle::POINT}; }
TextStyle::Unit percent(double value) { return {value, TextStyle::PERCENT}; }
// Marks a side as auto in the sizing cases. It is not a length: those cases expect the side to
// follow the other one.
const TextStyle::Unit Auto(-100, TextStyle::PIXEL);

// A book model with the per-block tables the pipeline prepares, a paginator
// over the fake host and one book reader, driven the way the XHTML parser and
// its tag actions drive it.
class BookReaderTest : public PageServiceFixture {
protected:
    BookReaderTest()
    {
        book.bookId = "book-reader-test";
        book.path = dir.file("book.epub");
        resetModel();
    }

    ~BookReaderTest() override
    {
        // The reader was handed plain pointers into the model, the host and the page service, so
        // it goes before any of them. The zip cache is reached by path rather than through the
        // fixture, so its entry has to be dropped explicitly.
        reader.reset();
        ZipEntryCache::deleteZipEntryCache(book.path);
    }

    // A fresh model with blocks 0 to 2 prepared; addresses -1 show what nothing wrote.
    void resetModel()
    {
        // The reader holds pointers into the model that the next line replaces, so it must go
        // first. A test has to call make() again afterwards.
        reader.reset();
        model = std::make_unique<BookModel>(&book);
        for (int block = 0; block < 3; ++block) {
            model->prepareBlock(block);
            (*model->getBlockAddressTable())[block] = -1;
            (*model->getBlockDataLengthTable())[block] = -1;
        }
    }

    // Replaces the paginator and the reader together, so a test starts with neither a block
    // selected nor a paragraph open. The file name is kept in dataFileName, which is where
    // decoded() looks for the block data.
    BookReader& make(bool saveData = true, const std::string& dataFile = std::string())
    {
        // Dropped before the paginator is rebuilt, because the old reader was given the old
        // service's pointer.
        reader.reset();
        dataFileName = dataFile.empty() ? dir.file("a_book.cache") : dataFile;
        PageServiceFixture::make();
        reader = std::make_unique<BookReader>(dataFileName, saveData, model.get(), model->getAddressPageIndexMap(),
                                              model->getImageBlockIndexVector(),
                                              model->getImageBlockIndexPositionVector(), &config, &host, service.get(),
                                              false);
        return *reader;
    }

    // A reader inside the first paragraph of block 0.
    BookReader& inParagraph(bool saveData = true)
    {
        // Leaves the reader with two elements used, the paragraph's kind and its style, so the
        // first character added is element 2.
        make(saveData);
        EXPECT_TRUE(reader->setBlockIndex(0));
        paragraph();
        return *reader;
    }

    void writeBook(std::initializer_list<std::pair<std::string, std::string>> entries)
    {
        // The entries are stored at book.path, the same path image() passes to addImage.
        ZipFixture zip = ZipFixture::epub();
        for (const auto& [name, data] : entries) {
            zip.stored(name, data);
        }
        zip.writeTo(book.path);
    }

    // The paragraph and heading actions' start: earlier text, close, open, kind, style.
    void paragraph(TextType kind = Paragraph, const TextStyle* style = nullptr)
    {
        // Text still in the buffer belongs to the earlier paragraph, so it is handed over before
        // that one is closed. Kind and style come after the opening and take elements 0 and 1 of
        // the new paragraph.
        reader->addDataToPageService();
        reader->endParagraph();
        reader->beginParagraph(kind);
        reader->startTextType(kind);
        reader->addParagraphStyle(style != nullptr ? style : &plain);
    }

    void endParagraph()
    {
        reader->addDataToPageService();
        reader->endParagraph();
    }

    // An inline run as the control actions write it.
    void run(TextType kind, const std::string& text)
    {
        // Measuring and writing the buffer first keeps earlier text ahead of the run's start; the
        // same pair further down keeps the run's own text ahead of its end. With empty text the
        // run decodes as begin, style and end, with no text entry.
        reader->addDataToPageService();
        reader->flushTextBuffer();
        reader->startTextType(kind);
        reader->addStyle(&plain, true);
        reader->addData(text);
        reader->addDataToPageService();
        reader->flushTextBuffer();
        reader->endTextType(kind);
    }

    // The image action inside an open paragraph.
    std::optional<ReaderImageSizeHY> image(const std::string& entry, const TextStyle* style = nullptr,
                                           int maxWidth = -1, int maxHeight = -1)
    {
        // The style is written just before the image and takes an element of its own, so each
        // image here advances the element index by two.
        reader->addDataToPageService();
        reader->flushTextBuffer();
        reader->addStyle(style != nullptr ? style : &plain, true);
        return reader->addImage(book.path, entry, style, maxWidth, maxHeight);
    }

    std::vector<std::string> decoded(int block)
    {
        // The address and length tables say which bytes of the cache file belong to the block.
        // They hold -1 until the block has been written, so this is only meaningful after a
        // successful flush.
        return BlockDataDecoder::decode(BlockDataDecoder::readBlock(dataFileName,
                                                                    model->getBlockAddressTable()->at(block),
                                                                    model->getBlockDataLengthTable()->at(block)),
                                        model->getAddressTable()->at(block));
    }

    std::string pageStarts(int block)
    {
        // Gives text such as "0:(0,0) 1:(1,2) n=2": page number, then paragraph and element of its
        // start. The entry keyed BlockTotalPageCount is not a page; its block index field carries
        // the page count, shown as n.
        std::string text;
        for (const auto& [page, start] : model->getBlockPageIndexMap()->at(block)) {
            text += (text.empty() ? "" : " ") +
                    (page == BookModel::BlockTotalPageCount
                         ? "n=" + std::to_string(start.getBlockIndex())
                         : std::to_string(page) + ":(" + std::to_string(start.getParagraphIndex()) + "," +
                               std::to_string(start.getElementIndex()) + ")");
        }
        return text;
    }

    // Uses the same ':' that the fixture's TestFSManager is created with; a test that changes the
    // delimiter has to build its path itself.
    std::string imagePath(const std::string& entry) const { return book.path + ":" + entry; }

    TempDir dir;
    TestFSManager fs{':'};
    Book book;
    std::unique_ptr<BookModel> model;
    // Declared after the book and the model, so that it is also destroyed before them.
    std::unique_ptr<BookReader> reader;
    std::string dataFileName;
    // Has nothing set and decodes as "style {}".
    TextStyle plain;
};

// ---- text ----

TEST_F(BookReaderTest, TextBufferedInPiecesReachesBothSidesOnce)
{
    BookReader& r = inParagraph();
    r.addData("ab");
    // An empty piece must neither add an element nor split the text entry.
    r.addData("");
    r.addData("cd");
    r.addDataToPageService();
    EXPECT_EQ(6, r.getElementIndex());  // kind, style and four characters
    r.endParagraph();
    // Still 6: closing the paragraph does not measure text that was already handed over.
    EXPECT_EQ(6, r.getElementIndex());
    ASSERT_TRUE(r.flush());

    EXPECT_EQ((std::vector<std::string>{"paragraph 0", "begin 51", "style {}", "text \"abcd\""}), decoded(0));
}

TEST_F(BookReaderTest, HandingTheBufferOverTwiceMeasuresItTwice)
{
    BookReader& r = inParagraph();
    r.addData("abc");
    r.addDataToPageService();
    r.addDataToPageService();
    // 2 for kind and style, then 3 and 3 again. Handing over leaves the text in the buffer, which
    // is why run() and image() follow it with flushTextBuffer.
    EXPECT_EQ(8, r.getElementIndex());
}

TEST_F(BookReaderTest, TextNotYetMeasuredIsMeasuredBeforeItIsWritten)
{
    BookReader& r = inParagraph();
    r.addData("ab");
    r.addDataToPageService();
    r.addData("cd");  // after the hand-over: only this piece is still unseen
    // Writes "abcd" as one entry but measures only "cd", so the count goes from 4 to 6 and not to
    // 8.
    r.flushTextBuffer();
    EXPECT_EQ(6, r.getElementIndex());
    r.addData("xyz");  // left at the end of the block
    // Flushing the block measures and writes what is left in the buffer: 6 + 3 = 9, with "xyz" as
    // an entry of its own.
    ASSERT_TRUE(r.flush());
    EXPECT_EQ(9, r.getElementIndex());

    EXPECT_EQ((std::vector<std::string>{"paragraph 0", "begin 51", "style {}", "text \"abcd\"", "text \"xyz\""}),
              decoded(0));
}

TEST_F(BookReaderTest, LongTextIsWrittenWholeInSeveralEntries)
{
    BookReader& r = inParagraph();
    const std::string text(40000, 'a');
    r.addData(text);
    endParagraph();
    ASSERT_TRUE(r.flush());

    const std::vector<std::string> events = decoded(0);
    // Paragraph, kind and style, then three text entries of 16,383, 16,383 and 7,234 letters.
    ASSERT_EQ(6u, events.size());
    EXPECT_EQ("text \"" + std::string(16383, 'a') + "\"", events[3]);  // 32,766 bytes each
    EXPECT_EQ(events[3], events[4]);
    EXPECT_EQ("text \"" + std::string(40000 - 2 * 16383, 'a') + "\"", events[5]);
    EXPECT_EQ(2 + 40000, r.getElementIndex());
}

// The paragraphs of block 0 as decoded events, the text entries of a run joined.
std::vector<std::vector<std::string>> paragraphsOf(const std::vector<std::string>& events)
{
    // Lets a test compare a run of text without knowing how it was split into entries. The
    // "paragraph" events themselves are dropped, and events that come before any of them form a
    // first group.
    std::vector<std::vector<std::string>> paragraphs;
    bool inText = false;
    for (const std::string& event : events) {
        if (event.rfind("paragraph ", 0) == 0) {
            paragraphs.emplace_back();
            inText = false;
            continue;
        }
        if (paragraphs.empty()) {
            paragraphs.emplace_back();
        }
        std::vector<std::string>& paragraph = paragraphs.back();
        const bool text = event.rfind("text \"", 0) == 0;
        if (text && inText) {
            // Puts the new text in front of the closing quote: text "ab" followed by text "cd"
            // becomes text "abcd". Six characters are the prefix, and the seventh one left out is
            // the final quote.
            paragraph.back().insert(paragraph.back().size() - 1, event, 6, event.size() - 7);
        } else {
            paragraph.push_back(event);
        }
        inText = text;
    }
    return paragraphs;
}

std::string textEvent(const std::string& text)
{
    return "text \"" + text + "\"";
}

std::string repeated(const std::string& unit, std::size_t times)
{
    std::string text;
    for (std::size_t k = 0; k < times; ++k) {
        text += unit;
    }
    return text;
}

TEST_F(BookReaderTest, AParagraphTooLongForPositionsContinuesInNewOnes)
{
    // Where the first part ends (characters of the text): past 96,000
    // elements after a space or a sentence end, else at 99,000 elements.
    const std::string sentence = "他走了很远的路，路上看见许多山和河。";  // 18 characters
    // With kind and style counted, "letters" fits 99,000 - 2 characters. "words" ends after 12,000
    // units of 8 letters, the first space beyond 96,000 elements. "sentences" ends after 5,334 x
    // 18 = 96,012 characters: a comma falls at character 96,002, already past the threshold, but
    // does not end the part.
    const struct {
        const char* name;
        std::string text;
        // Counted in bytes, since it is used with substr on UTF-8 text; the Chinese characters
        // take three bytes each.
        std::size_t firstPartBytes;
    } cases[] = {
        {"letters", std::string(250000, 'a'), BookReader::LongParagraphHardElements - 2},
        {"words", repeated("abcdefg ", 25000), 96000},
        {"sentences", repeated(sentence, 10000), 96012 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.readWidth = 2000;
        resetModel();
        BookReader& r = make(true, dir.file(std::string(c.name) + ".cache"));
        ASSERT_TRUE(r.setBlockIndex(0));
        paragraph();
        // In pieces, as the parser hands character data over.
        for (std::size_t at = 0; at < c.text.size(); at += 3000) {
            // 3,000 is a multiple of three, so no piece splits a Chinese character.
            r.addData(c.text.substr(at, 3000));
        }
        endParagraph();
        paragraph();
        r.addData("b");
        endParagraph();
        ASSERT_TRUE(r.flush()) << r.getFailureText();

        const std::vector<std::vector<std::string>> paragraphs = paragraphsOf(decoded(0));
        // The "sentences" case is the shortest: 180,000 characters make two parts, and the closing
        // "b" is the third paragraph.
        ASSERT_GE(paragraphs.size(), 3u);
        std::string joined;
        // Stops before the last paragraph, which is "b". Each part must open with the kind and
        // style again, and the parts joined must give back the text with nothing lost or repeated.
        for (std::size_t k = 0; k + 1 < paragraphs.size(); ++k) {
            const std::vector<std::string>& events = paragraphs[k];
            ASSERT_EQ(3u, events.size()) << k;
            EXPECT_EQ("begin 51", events[0]);
            EXPECT_EQ("style {}", events[1]);
            joined += events[2].substr(6, events[2].size() - 7);
        }
        EXPECT_EQ(textEvent(c.text.substr(0, c.firstPartBytes)), paragraphs[0][2]);
        EXPECT_EQ(c.text, joined);
        EXPECT_EQ(textEvent("b"), paragraphs.back()[2]);

        // Every page start is nameable and comes after the one before.
        long long previous = -1;
        for (const auto& [page, start] : model->getBlockPageIndexMap()->at(0)) {
            if (page == BookModel::BlockTotalPageCount) {
                continue;
            }
            // The bound applies to page starts as well as to paragraph lengths, because a start is
            // named by its element within the paragraph.
            EXPECT_LE(start.getElementIndex(), BookReader::LongParagraphHardElements);
            EXPECT_GT(start.getCurrentNumber(), previous);
            previous = start.getCurrentNumber();
        }
    }
}

TEST_F(BookReaderTest, ALongParagraphEndsAtALineBreakPastTheThreshold)
{
    BookReader& r = inParagraph();
    const auto lineBreak = [&r, this] {
        r.addDataToPageService();
        r.flushTextBuffer();
        // A run of kind 8 without text, the same sequence as run(8, "").
        r.startTextType(8);
        r.addStyle(&plain, true);
        r.addDataToPageService();
        r.flushTextBuffer();
        r.endTextType(8);
    };
    // One long word with no space or sentence end, so only the line break can end the paragraph.
    // Five elements precede it: kind, style, "x" and the first break's kind and style.
    const std::string before(BookReader::LongParagraphElements, 'a');
    r.addData("x");
    lineBreak();  // far below the threshold: no end
    r.addData(before);
    lineBreak();
    r.addData("tail");
    endParagraph();
    ASSERT_TRUE(r.flush());

    const std::vector<std::vector<std::string>> paragraphs = paragraphsOf(decoded(0));
    ASSERT_EQ(2u, paragraphs.size());
    EXPECT_EQ((std::vector<std::string>{"begin 51", "style {}", textEvent("x"), "begin 8", "style {}", "end 8",
                                        textEvent(before), "begin 8", "style {}", "end 8"}),
              paragraphs[0]);
    // The break stays whole in the first paragraph, including its end, and the following text
    // opens the second one with kind and style repeated.
    EXPECT_EQ((std::vector<std::string>{"begin 51", "style {}", textEvent("tail")}), paragraphs[1]);
}

TEST_F(BookReaderTest, RunsOpenAtTheEndOfALongParagraphContinueInTheNext)
{
    // The gap above and the indent are both set, so the test can tell which of them a continuation
    // keeps.
    TextStyle spaced;
    spaced.unitStyles[TextStyle::MARGIN_TOP] = TextStyle::Unit(1.0, TextStyle::EM_100);
    spaced.unitStyles[TextStyle::TEXT_INDENT] = TextStyle::Unit(2.0, TextStyle::EM_100);
    TextStyle bold;
    bold.fontWeight = 2;
    make();
    ASSERT_TRUE(reader->setBlockIndex(0));
    paragraph(Paragraph, &spaced);
    BookReader& r = *reader;
    // A link run holding a bold run, as the link and bold actions write them.
    r.startTextType(53);
    // Each key and value pair is announced by addHasAttribute(true), and the closing false ends
    // the list. The list adds no element to the count.
    for (const auto& [key, value] : {std::pair<unsigned, unsigned>{1, 0}, {2, 7}, {3, 15}}) {
        r.addHasAttribute(true);
        r.addAttribute(key, value);
    }
    r.addHasAttribute(false);
    r.addStyle(&plain, true);
    r.startTextType(12);
    r.addStyle(&bold, true);
    r.addData(std::string(120000, 'a'));
    r.addDataToPageService();
    r.flushTextBuffer();
    r.endTextType(12);
    r.addData("after");
    endParagraph();
    ASSERT_TRUE(r.flush());

    const std::vector<std::vector<std::string>> paragraphs = paragraphsOf(decoded(0));
    ASSERT_EQ(2u, paragraphs.size());
    // Kind, style, begin 53, attributes, style, begin 12, style and text. No "end" event is
    // written where the paragraph is cut, though both runs are still open.
    ASSERT_EQ(8u, paragraphs[0].size());
    const std::string firstStyle = paragraphs[0][1];
    EXPECT_NE(std::string::npos, firstStyle.find("107=")) << firstStyle;
    // The continuation keeps the indent, not the gap above.
    std::string continued = firstStyle;
    // Removes the "107=..." entry with the space behind it from the first part's style, which
    // leaves exactly what the continuation should carry. This relies on another entry following
    // it.
    continued.erase(continued.find("107="), continued.find(' ', continued.find("107=")) + 1 - continued.find("107="));
    // Six elements come before the letters: a kind and a style each for the paragraph, the link
    // and the bold run. So 98,994 letters fit and 21,006 are left for the second paragraph.
    const std::size_t firstPart = BookReader::LongParagraphHardElements - 6;
    EXPECT_EQ((std::vector<std::string>{"begin 51", continued, "begin 53", "attrs {1=0 2=7 3=15}", "style {}",
                                        "begin 12", "style {1=2}", textEvent(std::string(120000 - firstPart, 'a')),
                                        "end 12", textEvent("after")}),
              paragraphs[1]);
}

TEST_F(BookReaderTest, RunsLeftOpenByTheThousandStillLeaveRoomForTheText)
{
    BookReader& r = inParagraph();
    // Each run costs two elements, so 2,000 are used before the first letter and none of the runs
    // is ever ended.
    for (int k = 0; k < 1000; ++k) {
        r.startTextType(12);
        r.addStyle(&plain, true);
    }
    const std::string text(250000, 'a');
    r.addData(text);
    endParagraph();
    ASSERT_TRUE(r.flush());

    const std::string block = BlockDataDecoder::readBlock(dataFileName, model->getBlockAddressTable()->at(0),
                                                          model->getBlockDataLengthTable()->at(0));
    const auto counts = BlockDataDecoder::elementCounts(block, model->getAddressTable()->at(0),
                                                        [](unsigned int) { return true; });
    ASSERT_GE(counts.size(), 3u);
    for (const auto& [paragraph, elements] : counts) {
        EXPECT_LE(elements, 99999) << paragraph;
    }
    std::size_t letters = 0;
    for (const std::string& event : decoded(0)) {
        // Seven characters are the text prefix and its closing quote; the rest are one-byte
        // letters, so the sum shows whether any text was lost or repeated.
        letters += event.rfind("text \"", 0) == 0 ? event.size() - 7 : 0;
    }
    EXPECT_EQ(text.size(), letters);
}

// ---- paragraphs outside the markup ----

TEST_F(BookReaderTest, ContentOutsideAParagraphOpensAnImplicitOne)
{
    writeBook({{"OEBPS/a.png", png(40, 20)}});
    BookReader& r = make();
    ASSERT_TRUE(r.setBlockIndex(0));
    // A page style alone must not open a paragraph.
    r.addPageStyle(&plain);
    EXPECT_FALSE(r.isParagraphOpen());
    r.addData("stray");  // directly inside <body>
    paragraph();
    r.addData("p");
    endParagraph();
    EXPECT_FALSE(r.isParagraphOpen());
    // A link right after the closed paragraph.
    r.addDataToPageService();
    r.flushTextBuffer();
    // The link starts with no paragraph open, so an implicit one comes first: the result has
    // "begin 51" and an empty style in front of "begin 53".
    r.startTextType(Link);
    r.addHasAttribute(true);
    r.addAttribute(1, 0);
    r.addHasAttribute(false);
    r.addStyle(&plain, true);
    r.addData("go");
    // Hands over and writes "go" before its own start. The link is never ended here, so no "end
    // 53" is expected.
    run(8, "");
    endParagraph();
    // An image after it, outside any paragraph.
    r.addStyle(&plain, true);
    ASSERT_TRUE(r.addImage(book.path, "OEBPS/a.png", nullptr, -1, -1));
    // Implicit paragraphs are numbered like marked-up ones: "stray" is 0, "p" is 1, the link is 2
    // and the image is 3.
    EXPECT_EQ(3, r.getParagraphIndex());
    endParagraph();
    ASSERT_TRUE(r.flush());

    EXPECT_EQ((std::vector<std::string>{"paragraph 0", "begin 51", "style {}", "text \"stray\"",
                                        "paragraph 1", "begin 51", "style {}", "text \"p\"",
                                        "paragraph 2", "begin 51", "style {}", "begin 53", "attrs {1=0}", "style {}",
                                        "text \"go\"", "begin 8", "style {}", "end 8",
                                        "paragraph 3", "begin 51", "style {}", "style {}",
                                        "image 0 \"" + imagePath("OEBPS/a.png") + "\""}),
              decoded(0));
    // The paginator has to count the implicit paragraphs too, or its positions would no longer
    // match the written block.
    EXPECT_EQ(3, service->getParagraphIndex());
}

TEST_F(BookReaderTest, EnsureParagraphOpenKeepsBufferedTextForTheNewParagraph)
{
    BookReader& r = inParagraph();
    r.addData("a");
    endParagraph();
    // Buffered while no paragraph is open.
    r.addData("tail");
    const auto large = style({{TextStyle::FONT_SIZE, em(1.5)}});
    // The style passed in becomes the new paragraph's own style, shown as "110=1.5em" in the
    // decoded block.
    r.ensureParagraphOpen(large.get());
    EXPECT_TRUE(r.isParagraphOpen());
    r.ensureParagraphOpen(nullptr);  // already open: nothing
    EXPECT_EQ(1, r.getParagraphIndex());
    // Only kind and style so far: the buffered "tail" has not been measured yet, and its four
    // characters bring the count to 6 when the paragraph ends.
    EXPECT_EQ(2, r.getElementIndex());
    endParagraph();
    EXPECT_EQ(6, r.getElementIndex());
    ASSERT_TRUE(r.flush());

    EXPECT_EQ((std::vector<std::string>{"paragraph 0", "begin 51", "style {}", "text \"a\"", "paragraph 1",
                                        "begin 51", "style {110=1.5em}", "text \"tail\""}),
              decoded(0));
}

// ---- blocks and numbering ----

TEST_F(BookReaderTest, DebugLogsTheMakingOfTheReader)
{
    // Installed before the reader is built, since the expected lines are logged during
    // construction.
    ScopedCapturingLogger capture;
    PageServiceFixture::make();
    // Built directly because make() passes false for the last argument, the debug flag.
    BookReader saving(dir.file("a_book.cache"), true, model.get(), model->getAddressPageIndexMap(),
                      model->getImageBlockIndexVector(), model->getImageBlockIndexPositionVector(), &config, &host,
                      service.get(), true);
    EXPECT_TRUE(saving.getDebug());
    EXPECT_EQ((std::vector<std::string>{"BookReader init start......", "BookReader this->textModel is new !!!",
                                        "BookReader init end !!!"}),
              capture.log().lines());
}

TEST_F(BookReaderTest, NumberingRestartsWithEveryBlock)
{
    writeBook({{"OEBPS/a.png", png(40, 20)}, {"OEBPS/b.gif", gif(30, 10)}});
    BookReader& r = make();
    ASSERT_TRUE(r.setBlockIndex(0));
    EXPECT_EQ(-1, r.getParagraphIndex());
    paragraph();
    r.addData("x");
    paragraph();
    EXPECT_EQ(1, r.getParagraphIndex());
    image("OEBPS/a.png");
    image("OEBPS/b.gif");
    // The index is that of the next image: two were added, numbered 0 and 1.
    EXPECT_EQ(2, r.getImageIndex());
    // Moved away from zero so that the reset in block 1 can be seen.
    r.setHyperlinkIndex(r.getHyperlinkIndex() + 3);
    endParagraph();
    ASSERT_TRUE(r.flush());

    ASSERT_TRUE(r.setBlockIndex(1));
    EXPECT_EQ(1, r.getBlockIndex());
    EXPECT_EQ(-1, r.getParagraphIndex());
    EXPECT_EQ(0, r.getImageIndex());
    EXPECT_EQ(0, r.getHyperlinkIndex());
    paragraph();
    EXPECT_EQ(0, r.getParagraphIndex());
    r.addData("y");
    image("OEBPS/a.png");
    // kind, style, "y", image style, image
    EXPECT_EQ(Position::makeStaticNumber(1, 0, 5), r.getCurrentPosition().getCurrentNumber());
    endParagraph();
    ASSERT_TRUE(r.flush());

    // A key is the block times 100,000 plus the image's index in it, so block 1's first image is
    // 100000. The positions that follow count elements: in block 0, kind 0, style 1, image style
    // 2, image 3, then style 4 and image 5.
    EXPECT_EQ((std::vector<long long>{0, 1, 100000}), *model->getImageBlockIndexVector());
    // Each names its image's element (decoded below).
    EXPECT_EQ((std::vector<long long>{Position::makeStaticNumber(0, 1, 3), Position::makeStaticNumber(0, 1, 5),
                                      Position::makeStaticNumber(1, 0, 4)}),
              *model->getImageBlockIndexPositionVector());
    EXPECT_TRUE(model->getImageBlockIndexVector2()->empty());
    EXPECT_EQ((std::map<int, std::string>{{0, imagePath("OEBPS/a.png")}, {1, imagePath("OEBPS/b.gif")}}),
              model->getBlockIndexImagePathMap()->at(0));
    EXPECT_EQ((std::map<int, std::string>{{0, imagePath("OEBPS/a.png")}}), model->getBlockIndexImagePathMap()->at(1));
    EXPECT_EQ((std::vector<std::string>{"paragraph 0", "begin 51", "style {}", "text \"x\"", "paragraph 1",
                                        "begin 51", "style {}", "style {}",
                                        "image 0 \"" + imagePath("OEBPS/a.png") + "\"", "style {}",
                                        "image 1 \"" + imagePath("OEBPS/b.gif") + "\""}),
              decoded(0));
    EXPECT_EQ((std::vector<std::string>{"paragraph 0", "begin 51", "style {}", "text \"y\"", "style {}",
                                        "image 0 \"" + imagePath("OEBPS/a.png") + "\""}),
              decoded(1));
}

TEST_F(BookReaderTest, AnchorsOnAnEmptyLastPageMoveToTheBlocksLastPage)
{
    writeBook({{"OEBPS/tall.png", png(100, 800)}});
    BookReader& r = make();
    auto& anchors = *model->getAddressPageIndexMap();
    // Belongs to block 0 and lies past block 1's last page, so it shows that only anchors of the
    // flushed block are moved.
    anchors["a.xhtml#other-block"] = std::make_shared<PageIndexHandle>(0, 2);
    ASSERT_TRUE(r.setBlockIndex(1));
    paragraph();
    r.addData("x");
    paragraph();
    image("OEBPS/tall.png");  // a page of its own; the next would begin after it
    endParagraph();
    anchors["b.xhtml#end"] = std::make_shared<PageIndexHandle>(1, service->getPageIndex());
    // Before the flush a third page begins at element 4 of paragraph 1, just after its kind,
    // style, image style and image. Nothing stands on it.
    EXPECT_EQ("0:(0,0) 1:(1,2) 2:(1,4) n=3", pageStarts(1));
    ASSERT_TRUE(r.flush());

    // The flush drops the empty page and lowers the count from 3 to 2, so the anchor recorded on
    // page 2 has to move to page 1.
    EXPECT_EQ("0:(0,0) 1:(1,2) n=2", pageStarts(1));
    EXPECT_EQ(1, anchors["b.xhtml#end"]->pageIndex);
    EXPECT_EQ(1, anchors["b.xhtml#end"]->blockIndex);
    EXPECT_EQ(2, anchors["a.xhtml#other-block"]->pageIndex);
}

// The same with the anchors recorded through the reader, block after block,
// and with a block read a second time: an anchor it recorded the first time on
// a page past its new end moves too.
TEST_F(BookReaderTest, RecordedAnchorsOnAnEmptyLastPageMoveToTheBlocksLastPage)
{
    writeBook({{"OEBPS/tall.png", png(100, 800)}});
    BookReader& r = make();
    auto& anchors = *model->getAddressPageIndexMap();
    // Text, then an image on a page of its own: the block's last page is dropped.
    const auto tallBlock = [&](int block, const std::string& endAnchor) {
        ASSERT_TRUE(r.setBlockIndex(block));
        // Recorded before any content, so this anchor lands on page 0 and must stay there.
        r.recordAddressPageIndex("c" + std::to_string(block) + ".xhtml");
        paragraph();
        r.addData("x");
        paragraph();
        image("OEBPS/tall.png");
        endParagraph();
        if (!endAnchor.empty()) {
            // Recorded after the tall image, on the page that flush is about to drop.
            r.recordAddressPageIndex(endAnchor);
        }
        ASSERT_TRUE(r.flush());
    };
    const auto page = [&](const std::string& address) {
        // Shown as "block:page"; at() throws if the address was never recorded.
        const PageIndexHandle& handle = *anchors.at(address);
        return std::to_string(handle.blockIndex) + ":" + std::to_string(handle.pageIndex);
    };
    tallBlock(0, "c0.xhtml#end");
    tallBlock(1, "c1.xhtml#end");
    EXPECT_EQ("0:0", page("c0.xhtml"));
    EXPECT_EQ("0:1", page("c0.xhtml#end"));
    EXPECT_EQ("1:0", page("c1.xhtml"));
    EXPECT_EQ("1:1", page("c1.xhtml#end"));

    // Puts the anchor well past the block's end, then reads block 0 again without recording that
    // anchor. The flush must pull it back to page 1 and leave block 1's anchor alone.
    anchors.at("c0.xhtml#end")->pageIndex = 5;
    tallBlock(0, "");
    EXPECT_EQ("0:1", page("c0.xhtml#end"));
    EXPECT_EQ("1:1", page("c1.xhtml#end"));
}

TEST_F(BookReaderTest, ABlockWithoutAPageMapFails)
{
    BookReader& r = make();
    EXPECT_FALSE(r.isFailed());
    EXPECT_EQ("", r.getFailureText());
    // Only blocks 0 to 2 were prepared by resetModel.
    EXPECT_FALSE(r.setBlockIndex(7));
    EXPECT_TRUE(r.isFailed());
    EXPECT_EQ("no page map for block 7", r.getFailureText());
    // The failure stays with the reader, so a later flush reports it as well.
    EXPECT_FALSE(r.flush());
}

TEST_F(BookReaderTest, AFailingEncoderSurfacesThroughTheReader)
{
    // The directory "missing" is never created, so the cache file cannot be opened. Selecting the
    // block still succeeds; the error is reported by flush.
    BookReader& r = make(true, dir.file("missing/a_book.cache"));
    ASSERT_TRUE(r.setBlockIndex(0));
    paragraph();
    r.addData("abc");
    endParagraph();
    EXPECT_FALSE(r.flush());
    EXPECT_TRUE(r.isFailed());
    EXPECT_NE("", r.getFailureText());
    EXPECT_EQ(-1, model->getBlockDataLengthTable()->at(0));
    // No page of it is ever taken for whole: there is nothing to read it from.
    EXPECT_TRUE(model->isPaginating(0));
}

// The same content through a reader that saves block data and one that does
// not: pagination, image records and numbering must be the same.
TEST_F(BookReaderTest, WithoutBlockDataNothingIsEncodedAndPaginationIsTheSame)
{
    writeBook({{"OEBPS/a.png", png(300, 900)}, {"OEBPS/b.jpg", jpeg()}});
    host.setJpegSize("OEBPS/b.jpg", 100, 50);
    const auto wide = style({{TextStyle::WIDTH, percent(50)}});
    const auto big = style({{TextStyle::FONT_SIZE, px(30)}});

    struct Result {
        std::vector<std::string> pages;
        std::vector<int> elements;
        std::vector<long long> imageKeys;
        std::vector<long long> imagePositions;
        PerBlock<std::map<int, std::string>> paths;
    };
    const auto parse = [&](bool saveData) {
        // Each pass gets fresh tables and its own cache file, so nothing from the first can show
        // up in the second.
        resetModel();
        BookReader& r = make(saveData, dir.file(saveData ? "a_saved.cache" : "a_not_saved.cache"));
        Result result;
        for (int block = 0; block < 2; ++block) {
            EXPECT_TRUE(r.setBlockIndex(block));
            // Goes into an implicit paragraph, so that path is compared between the two readers as
            // well.
            r.addData("before any paragraph");
            for (int p = 0; p < 6; ++p) {
                paragraph(Paragraph, p % 2 == 0 ? big.get() : nullptr);
                r.addData("The quick brown fox jumps over the lazy dog, ");
                r.addData("千里之行始于足下。");
                run(25, "bold words here");
                // Taken in the middle of the paragraph and again at its end, so a difference is
                // pinned to a place and cannot cancel out.
                result.elements.push_back(r.getElementIndex());
                image(p % 2 == 0 ? "OEBPS/a.png" : "OEBPS/b.jpg", wide.get());
                run(8, "");
                r.addData(std::string(300, 'x'));
                endParagraph();
                result.elements.push_back(r.getElementIndex());
            }
            EXPECT_TRUE(r.flush());
            result.pages.push_back(pageStarts(block));
        }
        // Copied, because the next pass replaces the model these belong to.
        result.imageKeys = *model->getImageBlockIndexVector();
        result.imagePositions = *model->getImageBlockIndexPositionVector();
        result.paths = *model->getBlockIndexImagePathMap();
        return result;
    };

    const Result saved = parse(true);
    EXPECT_NE(-1, model->getBlockDataLengthTable()->at(1));
    const Result notSaved = parse(false);
    // Still the -1 set by resetModel, and no file exists either: the reader without block data
    // writes nothing.
    EXPECT_EQ(-1, model->getBlockAddressTable()->at(0));
    EXPECT_EQ(-1, model->getBlockDataLengthTable()->at(1));
    EXPECT_TRUE(model->getAddressTable()->at(0).empty());
    EXPECT_FALSE(std::ifstream(dir.file("a_not_saved.cache")).good());

    // A listing longer than that of a two-page block means the comparison covers real page breaks.
    EXPECT_GT(saved.pages[0].size(), std::string("0:(0,0) 1:(0,0) n=2").size());  // several pages
    EXPECT_EQ(saved.pages, notSaved.pages);
    EXPECT_EQ(saved.elements, notSaved.elements);
    // One image in each of six paragraphs, in two blocks.
    EXPECT_EQ(12u, saved.imageKeys.size());
    EXPECT_EQ(saved.imageKeys, notSaved.imageKeys);
    EXPECT_EQ(saved.imagePositions, notSaved.imagePositions);
    EXPECT_EQ(saved.paths, notSaved.paths);
}

// ---- images ----

TEST_F(BookReaderTest, OriginalSizesComeFromHeadersAndJpegsFromTheHost)
{
    writeBook({{"OEBPS/a.jpg", jpeg()},
               {"OEBPS/b.png", png(640, 480)},
               {"OEBPS/c.gif", gif(320, 240)},
               {"OEBPS/d.bmp", bmp(800, 600)},
               {"OEBPS/e.bmp", bmp(800, -600)},
               {"OEBPS/f.svg", padded("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")},
               {"OEBPS/g.png", "\x89PNG"}});
    host.setJpegSize("OEBPS/a.jpg", 1024, 768);
    BookReader& r = make();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"OEBPS/a.jpg", "1024x768"}, {"OEBPS/b.png", "640x480"}, {"OEBPS/c.gif", "320x240"},
        {"OEBPS/d.bmp", "800x600"},  {"OEBPS/e.bmp", "800x600"}, {"OEBPS/f.svg", "0x0"},
        {"OEBPS/g.png", "0x0"},      {"OEBPS/missing.png", "0x0"}};
    // The negative BMP height is reported as 600. An SVG, a PNG of only four bytes and a missing
    // entry all give 0x0 rather than an error.
    for (const auto& [entry, expected] : cases) {
        EXPECT_EQ(expected, sizeText(r.getImageOriSize(book.path, entry))) << entry;
    }
    // Only the JPEG went to the host; the other formats were settled without it.
    EXPECT_EQ(1, host.imageSizeCalls());
}

TEST_F(BookReaderTest, AnImageEntryIsReadOncePerPass)
{
    writeBook({{"OEBPS/a.jpg", jpeg()}, {"OEBPS/b.png", png(64, 32)}});
    host.setJpegSize("OEBPS/a.jpg", 100, 80);
    BookReader& r = inParagraph();
    EXPECT_EQ("100x80", sizeText(image("OEBPS/a.jpg")));
    EXPECT_EQ("64x32", sizeText(image("OEBPS/b.png")));
    EXPECT_EQ("100x80", sizeText(image("OEBPS/a.jpg")));
    // Finishes block 0 before the file is removed, so that only the image lookups of block 1 have
    // to do without it.
    ASSERT_TRUE(r.flush());
    // Without the book file only the cache can still answer.
    ASSERT_EQ(0, std::remove(book.path.c_str()));
    ASSERT_TRUE(r.setBlockIndex(1));
    paragraph();
    EXPECT_EQ("64x32", sizeText(image("OEBPS/b.png")));
    EXPECT_EQ("100x80", sizeText(image("OEBPS/a.jpg")));
    // An entry not looked up before cannot be answered any more, which proves that the two sizes
    // above came from memory.
    EXPECT_EQ("0x0", sizeText(image("OEBPS/other.png")));

    EXPECT_EQ(1, host.imageSizeCalls());
    const auto& originals = *model->getBlockIndexImageOriSizeMap();
    // Cached answers are still recorded per image: index 2 of block 0 is the second use of a.jpg,
    // and index 0 of block 1 is b.png.
    EXPECT_EQ("100x80", sizeText(originals.at(0).at(2)));
    EXPECT_EQ("64x32", sizeText(originals.at(1).at(0)));
}

TEST_F(BookReaderTest, AnImageWithoutDisplayedSizeIsRecordedButNotPaginated)
{
    writeBook({{"OEBPS/a.png", png(40, 20)}});
    // Without this block's map there is no place for a displayed size, so addImage returns none.
    model->getBlockIndexImageThumbnailSizeMap()->erase(0);
    BookReader& r = inParagraph();
    r.addData("x");
    r.addDataToPageService();
    r.flushTextBuffer();
    const int before = r.getElementIndex();
    EXPECT_FALSE(r.addImage(book.path, "OEBPS/a.png", nullptr, -1, -1));
    EXPECT_FALSE(r.addImage(book.path, "OEBPS/a.png", nullptr, -1, -1));
    // The paginator never saw the images, so no element was counted, although the image index
    // below did advance.
    EXPECT_EQ(before, r.getElementIndex());
    EXPECT_EQ(2, r.getImageIndex());
    endParagraph();
    ASSERT_TRUE(r.flush());

    // The two vectors list images that were laid out. The path, the original size and the written
    // block still include both images.
    EXPECT_TRUE(model->getImageBlockIndexVector()->empty());
    EXPECT_TRUE(model->getImageBlockIndexPositionVector()->empty());
    EXPECT_EQ(2u, model->getBlockIndexImagePathMap()->at(0).size());
    EXPECT_EQ("40x20", sizeText(model->getBlockIndexImageOriSizeMap()->at(0).at(1)));
    EXPECT_EQ((std::vector<std::string>{"paragraph 0", "begin 51", "style {}", "text \"x\"",
                                        "image 0 \"" + imagePath("OEBPS/a.png") + "\"",
                                        "image 1 \"" + imagePath("OEBPS/a.png") + "\""}),
              decoded(0));
}

TEST_F(BookReaderTest, ImagePathsUseTheInstalledDelimiter)
{
    writeBook({{"OEBPS/a.png", png(40, 20)}});
    // Changed before the image is added; the path is then checked by hand because imagePath()
    // always joins with ':'.
    fs.setDelimiter('?');
    inParagraph();
    EXPECT_EQ("40x20", sizeText(image("OEBPS/a.png")));
    EXPECT_EQ(book.path + "?OEBPS/a.png", model->getBlockIndexImagePathMap()->at(0).at(0));
}

// The position number of every image's element in the decoded block data, in
// the order the images stand there.
std::vector<long long> imageElementPositions(int block, const std::vector<std::string>& events)
{
    // Rebuilds the numbering from the written block alone, as a check independent of the reader's
    // counting. Kinds, styles, images and characters take one element each; events such as "attrs"
    // and "end" match no branch and take none.
    std::vector<long long> positions;
    int paragraph = -1;
    int element = 0;
    for (const std::string& event : events) {
        if (event.rfind("paragraph ", 0) == 0) {
            paragraph = std::stoi(event.substr(10));
            element = 0;
        } else if (event.rfind("begin ", 0) == 0 || event.rfind("style ", 0) == 0) {
            ++element;
        } else if (event.rfind("image ", 0) == 0) {
            // The image is named by the count before it is added: after begin, style and image
            // style, that is 3.
            positions.push_back(Position::makeStaticNumber(block, paragraph, element++));
        } else if (event.rfind("text \"", 0) == 0) {
            // One element per character: every byte but UTF-8 continuation bytes.
            for (std::size_t at = 6; at + 1 < event.size(); ++at) {
                // Bytes of the form 10xxxxxx continue a character, so a three-byte Chinese
                // character counts once. The loop starts behind the opening quote and stops before
                // the closing one.
                element += (static_cast<unsigned char>(event[at]) & 0xC0) != 0x80 ? 1 : 0;
            }
        }
    }
    return positions;
}

TEST_F(BookReaderTest, ImagePositionsNameTheImagesOwnElement)
{
    writeBook({{"OEBPS/a.png", png(40, 20)}});
    BookReader& r = inParagraph();
    image("OEBPS/a.png");  // the book opens with it: alone on page 0
    paragraph();
    image("OEBPS/a.png");  // two images waiting at the start of a row
    image("OEBPS/a.png");
    r.addData("text");
    // Its element comes after the four letters: they are 6 to 9, its style is 10 and the image
    // itself is 11.
    image("OEBPS/a.png");  // placed inside the row at once
    endParagraph();
    ASSERT_TRUE(r.flush());

    const std::vector<long long> expected = imageElementPositions(0, decoded(0));
    ASSERT_EQ(4u, expected.size());
    // Both waiting images are placed later than they were added, yet each must be named by its own
    // element: 3 for the first and 5 for the second.
    EXPECT_EQ(Position::makeStaticNumber(0, 1, 5), expected[2]) << "begin, style, a's style, a, b's style, b";
    EXPECT_EQ(expected, *model->getImageBlockIndexPositionVector());
    EXPECT_EQ("0:(0,0) 1:(1,0) n=2", pageStarts(0)) << "the opening image fills page 0 by itself";
}

struct SizingCase {
    const char* name;
    std::vector<std::pair<TextStyle::Style, TextStyle::Unit>> style;
    // Written into the header of the case's PNG; 0 by 0 stands for an original of unknown size.
    ReaderImageSizeHY original;
    // -1 means no limit beyond the reading area; the same holds for the height.
    int maxWidth;
    int maxHeight;
    const char* expected;
};

TEST_F(BookReaderTest, ImagesAreSizedByTheirStyleWithinTheLimits)
{
    config.readWidth = 400;
    config.readHeight = 600;
    // The area is 400 by 600. An original of 1000x500 is fitted to 400x200. Half the width of
    // 400x300 gives 200x150, and a height limit of 100 scales that to 133x100. For 100x50, a
    // height of 300 would need a width of 600, so it shrinks to 400x200. Explicit sides of 1000
    // and 300 are scaled by 0.4 to 400x120. An auto side copies the other one, 10em being 200
    // pixels here. An unknown original needs both sides given, or the result stays 0x0.
    const std::vector<SizingCase> cases = {
        {"no style", {}, {200, 100}, -1, -1, "200x100"},
        {"original fitted to the area", {}, {1000, 500}, -1, -1, "400x200"},
        {"width 50% keeps the proportion", {{TextStyle::WIDTH, percent(50)}}, {400, 300}, -1, -1, "200x150"},
        {"width 50% of a fitted image", {{TextStyle::WIDTH, percent(50)}}, {1000, 500}, -1, -1, "200x100"},
        {"width 50% within a height limit", {{TextStyle::WIDTH, percent(50)}}, {400, 300}, -1, 100, "133x100"},
        {"width auto, height 10em", {{TextStyle::WIDTH, Auto}, {TextStyle::HEIGHT, em(10)}}, {100, 50}, -1, -1,
         "200x200"},
        {"width auto, height 10em within a width limit", {{TextStyle::WIDTH, Auto}, {TextStyle::HEIGHT, em(10)}},
         {100, 50}, 150, -1, "150x150"},
        {"height auto takes the width", {{TextStyle::WIDTH, px(100)}, {TextStyle::HEIGHT, Auto}}, {50, 25}, -1, -1,
         "100x100"},
        {"both sides capped by the area", {{TextStyle::WIDTH, px(1000)}, {TextStyle::HEIGHT, px(300)}}, {100, 100},
         -1, -1, "400x120"},
        {"height only keeps the proportion", {{TextStyle::HEIGHT, px(300)}}, {100, 50}, -1, -1, "400x200"},
        {"width in pt follows the font size", {{TextStyle::WIDTH, pt(10)}}, {40, 20}, -1, -1, "20x10"},
        {"a negative width is ignored", {{TextStyle::WIDTH, pt(-5)}}, {40, 20}, -1, -1, "40x20"},
        {"unknown original, width only", {{TextStyle::WIDTH, percent(50)}}, {0, 0}, -1, -1, "0x0"},
        {"unknown original, height only", {{TextStyle::HEIGHT, em(10)}}, {0, 0}, -1, -1, "0x0"},
        {"unknown original, both sides", {{TextStyle::WIDTH, px(120)}, {TextStyle::HEIGHT, px(80)}}, {0, 0}, -1, -1,
         "120x80"},
    };
    std::vector<std::pair<std::string, std::string>> entries;
    for (const SizingCase& c : cases) {
        // Kept parallel to the cases, so entries[i] names the image of cases[i]; the name is made
        // from the size.
        entries.emplace_back("img/" + std::to_string(c.original.width) + "x" + std::to_string(c.original.height) +
                                 ".png",
                             png(c.original.width, c.original.height));
    }
    ZipFixture zip = ZipFixture::epub();
    // Several cases share an original size and therefore a name; the map stores each of them only
    // once.
    for (const auto& [name, data] : std::map<std::string, std::string>(entries.begin(), entries.end())) {
        zip.stored(name, data);
    }
    zip.writeTo(book.path);

    // Only the returned sizes are checked, so no block data is saved.
    inParagraph(false);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The case without a style passes an empty style rather than null, so the result must come
        // from the original size alone.
        auto style = std::make_unique<TextStyle>();
        for (const auto& [key, unit] : cases[i].style) {
            style->unitStyles[key] = unit;
        }
        EXPECT_EQ(cases[i].expected,
                  sizeText(image(entries[i].first, style.get(), cases[i].maxWidth, cases[i].maxHeight)))
            << cases[i].name;
    }
}

}  // namespace
