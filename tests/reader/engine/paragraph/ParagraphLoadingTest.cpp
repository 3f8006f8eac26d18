// Paragraphs written by the core's own encoder, loaded and decoded by the engine.
#include "core/foundation/block/TextModel.h"
#include "core/foundation/css/TextStyle.h"
#include "core/foundation/io/FSManager.h"
#include "core/foundation/model/Position.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextStyleElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/TextParagraph.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/paragraph/TextParagraphServiceHandler.h"
#include "tests/reader/engine/support/FakeParseFinishData.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// One letter per element: c control, s style, i image, and the character of a word.
std::string shape(const TextParagraphService* paragraph)
{
    // A space follows each element, the last one included, so the expected strings end with a
    // space and a paragraph without elements gives an empty string.
    std::string text;
    for (std::size_t i = 0; i < paragraph->getParagraphElementCount(); ++i) {
        TextElement* element = paragraph->getElement(static_cast<int>(i));
        switch (element->elementType()) {
        case TextElement::Control: text += "c" + std::to_string(static_cast<TextControlElement*>(element)->getCode()); break;
        case TextElement::Style: text += "s"; break;
        case TextElement::Image: text += "i"; break;
        case TextElement::Word: text += static_cast<TextWordElement*>(element)->text; break;
        default: text += "?";
        }
        text += ' ';
    }
    return text;
}

// The index counts controls and styles too: in "c51 s a b" the letter a is word 2. Gives null for
// an element that is not a word and throws for an index outside the paragraph.
TextWordElement* word(const TextParagraphService* paragraph, int i)
{
    return dynamic_cast<TextWordElement*>(paragraph->getElement(i));
}

// shape() with each style's alignment and weight and each word's width.
std::string detail(const TextParagraphService* paragraph)
{
    // Two readings with the same letters still differ here if a style or a width went wrong: a
    // bold style of alignment 3 reads s3b, a wide character ends in W and another in n. Images are
    // not told apart and show as a question mark.
    std::string text;
    for (std::size_t i = 0; i < paragraph->getParagraphElementCount(); ++i) {
        TextElement* element = paragraph->getElement(static_cast<int>(i));
        switch (element->elementType()) {
        case TextElement::Control: text += "c" + std::to_string(static_cast<TextControlElement*>(element)->getCode()); break;
        case TextElement::Style:
            text += "s" + std::to_string(element->getTextStyle()->alignment) + (element->getTextStyle()->bold ? "b" : "");
            break;
        case TextElement::Word: {
            const auto* w = static_cast<TextWordElement*>(element);
            text += w->text + (w->charType == TextWordElement::Wide ? "W" : "n");
            break;
        }
        default: text += "?";
        }
        text += ' ';
    }
    return text;
}

// Holds one reader for whole blocks, used by load(), and further readers by window size, which are
// compared with it. All of them read the same tables in data, so a change there or a new write
// reaches every reader.
class ParagraphLoadingTest : public ::testing::Test {
protected:
    ParagraphLoadingTest() : data(dir.file("a_blocks")) {}

    // Writes block 0 through the encoder.
    void write(const std::function<void(TextModel&)>& body)
    {
        // Nothing of an earlier write may stay in front of the new block.
        std::filesystem::remove(data.dataFile);
        std::unique_ptr<TextModel> model = data.model();
        model->beginBlock(0);
        body(*model);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(model->flush()) << model->getFailureText();
    }

    // The handler keeps the paragraph, so callers do not delete it. Null means that the block
    // could not be read.
    TextParagraphService* load(int paragraph, int block = 0)
    {
        Position position(block, paragraph, 0);
        return handler.loadTextParagraphService(&position);
    }

    // Each of the first `count` paragraphs of block 0 read through windows of
    // each size, in a new preparation of a reader kept per size, equals the
    // one read from the whole block. With letBytesGo the windows go between
    // decoding and making the characters, so that these come from windows of
    // their own.
    void expectWindowsGiveTheWholeBlocksParagraphs(int count, std::initializer_list<int> windows, bool letBytesGo)
    {
        // Without this the reader of whole blocks would keep the part it read before the latest
        // publishWritten(), and the comparison would be against old text.
        handler.beginPreparation();
        for (const int window : windows) {
            // A reference into the map, so that filling it below stores the reader. A second call
            // with the same size meets the reader of the first, with whatever it has kept.
            std::unique_ptr<ParagraphBuilder>& windowed = windowedBuilders[window];
            if (!windowed) {
                windowed = std::make_unique<ParagraphBuilder>(&data, window);
                windowedHandlers[window] = std::make_unique<TextParagraphServiceHandler>(windowed.get(), &data);
            }
            TextParagraphServiceHandler& paragraphs = *windowedHandlers[window];
            paragraphs.beginPreparation();
            // All paragraphs are decoded before the characters of one are looked at, which leaves
            // room to let the bytes go in between.
            std::vector<TextParagraphService*> decoded;
            for (int k = 0; k < count; ++k) {
                Position position(0, k, 0);
                decoded.push_back(paragraphs.loadTextParagraphService(&position));
                ASSERT_NE(decoded.back(), nullptr) << k;
            }
            if (letBytesGo) {
                // Lists the windows first and releases them afterwards, so the storage does not
                // change while it is being walked.
                std::vector<std::pair<int, qint64>> kept;
                windowed->getStorage()->forEachWindow(
                    [&kept](int block, qint64 first, std::uint64_t) { kept.emplace_back(block, first); });
                for (const auto& [block, first] : kept) windowed->getStorage()->release(block, first);
            }
            for (int k = 0; k < count; ++k) {
                // Making the characters starts here, in detail(). The paragraphs decoded above
                // have to remain usable even after their windows were released.
                EXPECT_EQ(detail(decoded[static_cast<std::size_t>(k)]), detail(load(k)))
                    << "paragraph " << k << " through windows of " << window << " bytes";
            }
        }
    }

    // The order of these members matters: data takes its path from dir, builder points to data and
    // handler to both, so each is built after what it uses and destroyed before it.
    TempDir dir;
    FakeParseFinishData data;
    ParagraphBuilder builder{&data};
    TextParagraphServiceHandler handler{&builder, &data};
    // Keyed by window size in bytes. Declared before the handlers that point to the builders, so
    // it is destroyed after them.
    std::map<int, std::unique_ptr<ParagraphBuilder>> windowedBuilders;
    std::map<int, std::unique_ptr<TextParagraphServiceHandler>> windowedHandlers;
};

TEST_F(ParagraphLoadingTest, NestedKindsGiveControlStyleAndWordsAndDecodingGoesOnAfterTheirEnd)
{
    TextStyle outer;
    outer.unitStyles[TextStyle::TEXT_INDENT] = {2, TextStyle::EM_100};
    TextStyle inner;
    inner.fontWeight = 1;
    write([&](TextModel& m) {
        m.beginParagraph(0);
        m.beginTextType(51);
        m.addTextStyle(&outer);
        m.addText({"ab"});
        m.beginTextType(54);
        m.addTextStyle(&inner);
        m.addText({"c"});
        m.endTextTypeOver(54);
        m.addText({"d"});
        m.endTextTypeOver(51);
    });
    TextParagraphService* p = load(0);
    ASSERT_NE(p, nullptr);
    // The two end entries give no element, so the indexes below run from c51 at 0 over the inner
    // style at 5 and c at 6 to d at 7.
    EXPECT_EQ(shape(p), "c51 s a b c54 s c d ");
    EXPECT_TRUE(p->getHasText());
    EXPECT_FALSE(p->getHasImage());
    QTTextStyle* outerStyle = p->getElement(1)->getTextStyle();
    QTTextStyle* innerStyle = p->getElement(5)->getTextStyle();
    // The indent has been through the encoder, so it is compared with a tolerance.
    EXPECT_NEAR(outerStyle->textIndent.value, 2.0, 1e-3);
    EXPECT_EQ(outerStyle->textIndent.unit, TextStyle::EM_100);
    EXPECT_TRUE(innerStyle->bold);
    // Compares pointers: words refer to the style element's own style and do not carry a copy.
    EXPECT_EQ(word(p, 2)->style, outerStyle);
    EXPECT_EQ(word(p, 6)->style, innerStyle);
    // The inner style ends with its level; the outer one is in force again.
    EXPECT_EQ(word(p, 7)->style, outerStyle);
}

TEST_F(ParagraphLoadingTest, ABlockStillWrittenIsReadAsFarAsWrittenAgainInTheNextPreparationAndWholeOnceDone)
{
    // With no old file and a length of 0, block 0 counts as still being written, and the model
    // stays open through the test to add to it.
    std::filesystem::remove(data.dataFile);
    data.lengths[0] = 0;
    std::unique_ptr<TextModel> model = data.model();
    model->beginBlock(0);
    const auto paragraph = [&model](long long index, const std::string& text) {
        model->beginParagraph(index);
        model->beginTextType(51);
        model->addText({text});
    };
    paragraph(0, "ab");
    paragraph(1, "cd");
    // Makes what has been written so far readable without finishing the block.
    ASSERT_TRUE(model->publishWritten());
    handler.beginPreparation();
    EXPECT_EQ(shape(load(0)), "c51 a b ");
    EXPECT_EQ(shape(load(1)), "c51 c d ");
    // A paragraph not yet begun in a readable block is empty, not null.
    EXPECT_EQ(load(2)->getParagraphElementCount(), 0u) << "nothing of it written yet";

    // More of the open paragraph and a new one: the preparation under way
    // keeps the part it read, so that one page is laid out from one reading.
    model->addText({"ef"});
    paragraph(2, "gh");
    ASSERT_TRUE(model->publishWritten());
    // The new text is already published, but no new preparation has begun, so the reader must
    // still give the shorter paragraph.
    TextParagraphService* early = load(1);
    EXPECT_EQ(shape(early), "c51 c d ");
    handler.beginPreparation();
    EXPECT_EQ(shape(load(1)), "c51 c d e f ");
    EXPECT_EQ(shape(load(2)), "c51 g h ");

    // The finished block is read at once, also by a reader between pages.
    model->addText({"ij"});
    ASSERT_TRUE(model->flush());
    EXPECT_EQ(data.written.count(0), 0u) << "a finished block has its length instead";
    EXPECT_EQ(shape(load(2)), "c51 g h i j ");
    EXPECT_EQ(shape(load(0)), "c51 a b ");
    // The finished record is the parts appended one after the other.
    const std::string block = BlockDataDecoder::readBlock(data.dataFile, data.addresses[0], data.lengths[0]);
    // The file was removed at the start and holds just this block, so equal sizes show that
    // publishing in parts left no second copy behind.
    EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(data.dataFile)), data.lengths[0]);
    EXPECT_EQ(BlockDataDecoder::decode(block),
              (std::vector<std::string>{"begin 51", "text \"ab\"", "begin 51", "text \"cd\"", "text \"ef\"",
                                        "begin 51", "text \"gh\"", "text \"ij\""}));
}

TEST_F(ParagraphLoadingTest, AnOuterEndEntryIsSkippedWhole)
{
    // Kind 60 is ended without having been begun. That b follows a directly shows that decoding
    // picked up again right behind the end entry.
    write([](TextModel& m) {
        m.beginParagraph(0);
        m.beginTextType(-1);
        m.addText({"a"});
        m.endTextTypeOver(60);
        m.addText({"b"});
    });
    EXPECT_EQ(shape(load(0)), "c-1 a b ");
}

TEST_F(ParagraphLoadingTest, HyperlinkAttributesGiveOneSharedLinkThatEndsWithItsRun)
{
    write([](TextModel& m) {
        m.beginParagraph(0);
        m.beginTextType(51);
        m.addText({"x"});
        m.beginTextType(53);
        // A true flag goes before each attribute, and the false one after the loop closes the
        // list, so that the text entry can follow.
        for (unsigned id : {1u, 2u, 3u}) {
            m.addIsExistAttribute(true);
            // Attribute 1 carries 3, attribute 2 carries 7 and attribute 3 carries 15; they come
            // back as the link's blockIndex, hyperlinkId and kind.
            m.addAttribute(id, id == 1 ? 3 : id == 2 ? 7 : 15);
        }
        m.addIsExistAttribute(false);
        m.addText({"yz"});
        m.endTextTypeOver(53);
        m.addText({"w"});
    });
    TextParagraphService* p = load(0);
    EXPECT_EQ(shape(p), "c51 x c53 y z w ");
    TextHyperlink* link = word(p, 3)->hyperlink;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->blockIndex, 3);
    EXPECT_EQ(link->hyperlinkId, 7);
    EXPECT_EQ(link->kind, 15);
    // The same pointer, not an equal copy: y and z share one link, while x before the run and w
    // after it have none.
    EXPECT_EQ(word(p, 4)->hyperlink, link);
    EXPECT_EQ(word(p, 1)->hyperlink, nullptr);
    EXPECT_EQ(word(p, 5)->hyperlink, nullptr);
}

TEST_F(ParagraphLoadingTest, EmptyAndLongTextRuns)
{
    const std::string longRun(20000, 'q');  // 40,000 bytes: the encoder splits it into two entries
    TextStyle style;
    style.textAlignment = 3;
    write([&](TextModel& m) {
        m.beginParagraph(0);
        m.beginTextType(51);
        m.addText({""});
        m.beginParagraph(1);
        m.beginTextType(51);
        m.addText({longRun});
        m.addTextStyle(&style);
        m.addText({"\xE4\xB8\xAD"});
    });
    TextParagraphService* empty = load(0);
    // The one element is the control; an empty text entry adds no word and does not count as text.
    EXPECT_EQ(empty->getParagraphElementCount(), 1u);
    EXPECT_FALSE(empty->getHasText());

    TextParagraphService* p = load(1);
    // One control, 20000 letters, then the style and the last character. The border between the
    // two text entries adds no element, so the last q is at 20000 and the style at 20001.
    ASSERT_EQ(p->getParagraphElementCount(), 1u + 20000u + 2u);
    EXPECT_EQ(word(p, 20000)->text, "q");
    EXPECT_EQ(p->getElement(20001)->elementType(), TextElement::Style);
    EXPECT_EQ(p->getElement(20001)->getTextStyle()->alignment, 3);
    // Three bytes of UTF-8 make one word element.
    EXPECT_EQ(word(p, 20002)->text, "\xE4\xB8\xAD");
    EXPECT_EQ(word(p, 20002)->charType, TextWordElement::Wide);
}

TEST_F(ParagraphLoadingTest, ImagesTakeTheirPathFromTheModelAndCountOnlyWithADisplayedSize)
{
    const std::string delimiter = FSManager::Instance()->fileNameDelimiter();
    // Keyed by block and image id. The path is split at the delimiter into the archive and the
    // entry inside it, which the checks at the end compare.
    data.imagePaths[{0, 2}] = "/books/b.epub" + delimiter + "OEBPS/images/a.png";
    data.imageSizes[{0, 2}] = ReaderImageSizeHY(40, 30);
    write([](TextModel& m) {
        m.beginParagraph(0);
        m.beginTextType(51);
        m.addImage(2, "ignored", false);
        // Image 3 has no entry in imageSizes, so it gives no element and the shape shows a single
        // i.
        m.addImage(3, "no size recorded", false);
        m.addText({"a"});
    });
    TextParagraphService* p = load(0);
    EXPECT_EQ(shape(p), "c51 i a ");
    EXPECT_TRUE(p->getHasImage());
    auto image = static_cast<TextImageElement*>(p->getElement(1));
    EXPECT_EQ(image->archivePath, "/books/b.epub");
    EXPECT_EQ(image->entryName, "OEBPS/images/a.png");
    EXPECT_EQ(image->blockIndex, 0);
    EXPECT_EQ(image->imageId, 2);
}

TEST_F(ParagraphLoadingTest, UnknownCodesAreSkippedOneUnitAtATime)
{
    write([](TextModel& m) {
        m.beginParagraph(0);
        m.beginTextType(51);
        m.addText({"a"});
    });
    // Units the encoder never writes, then a text entry, after the paragraph.
    const std::string extra = BlockDataDecoder::units({7, 0x1234, 1, 2, 'b'});
    std::FILE* file = std::fopen(data.dataFile.c_str(), "ab");
    std::fwrite(extra.data(), 1, extra.size(), file);
    std::fclose(file);
    // The length has to grow with the file. A last paragraph runs to the end of its block, so this
    // is what brings the added units into paragraph 0.
    data.lengths[0] += static_cast<long long>(extra.size());
    EXPECT_EQ(shape(load(0)), "c51 a b ");
}

TEST_F(ParagraphLoadingTest, ParagraphsEndAtTheNextOneTheLastAtTheBlockEndAndAreDecodedOnce)
{
    write([](TextModel& m) {
        for (long long i = 0; i < 3; ++i) {
            m.beginParagraph(i);
            m.beginTextType(51);
            m.addText({std::string(1, static_cast<char>('a' + i))});
            m.endTextTypeOver(51);
        }
    });
    EXPECT_EQ(shape(load(0)), "c51 a ");
    // Paragraph 2 is asked for before paragraph 1 was ever loaded; the order of loading does not
    // matter.
    EXPECT_EQ(shape(load(2)), "c51 c ");
    // Element 7 lies past the two elements of this paragraph. Only block and paragraph choose what
    // is loaded, so the same object comes back.
    Position again(0, 2, 7);
    EXPECT_EQ(handler.loadTextParagraphService(&again), load(2));
}

TEST_F(ParagraphLoadingTest, UnreadableBlocksGiveNullAndNothingIsCached)
{
    EXPECT_EQ(load(0, 1), nullptr) << "a block past the count";
    // The block is within the count here, but its file does not exist. The handler that fails now
    // is the one that has to succeed after the write.
    EXPECT_EQ(load(0), nullptr) << "no data file yet";
    write([](TextModel& m) {
        m.beginParagraph(0);
        m.beginTextType(51);
        m.addText({"a"});
    });
    ASSERT_NE(load(0), nullptr) << "a later request tries again";
    EXPECT_EQ(shape(load(0)), "c51 a ");
}

TEST_F(ParagraphLoadingTest, GetElementOutsideTheParagraphThrows)
{
    write([](TextModel& m) {
        m.beginParagraph(0);
        m.beginTextType(51);
    });
    TextParagraphService* p = load(0);
    // The paragraph holds just its control, so the index tried here is 1, the first one past the
    // end.
    EXPECT_THROW(p->getElement(static_cast<int>(p->getParagraphElementCount())), std::out_of_range);
    EXPECT_THROW(p->getElement(-1), std::out_of_range);
}

// Windows of every size cut paragraphs anywhere: the first and last, those
// across a window's edge, one larger than a window, whose characters are made
// from a window that starts at them and whose widths depend on the text
// before it.
TEST_F(ParagraphLoadingTest, ParagraphsReadThroughWindowsOfTheirBlockAreThoseOfTheWholeBlock)
{
    TextStyle plain;
    TextStyle centred;
    centred.textAlignment = 3;
    TextStyle bold;
    bold.fontWeight = 1;
    const std::vector<const TextStyle*> styles = {&plain, &centred, &bold};
    // Paragraph k takes styles k % 3 and (k + 1) % 3, so neighbours differ and a style carried
    // over from the wrong paragraph would show in detail().
    const int count = 40;
    const int longest = 20;
    std::string wide;
    // The control and the style are elements 0 and 1, so ChunkSize - 2 wide characters fill the
    // elements up to ChunkSize - 1 and the next character is element ChunkSize.
    for (int k = 0; k < TextParagraphService::ChunkSize - 2; ++k) wide += "\xE4\xB8\xAD";
    write([&](TextModel& m) {
        for (int k = 0; k < count; ++k) {
            m.beginParagraph(k);
            m.beginTextType(51);
            m.addTextStyle(styles[static_cast<std::size_t>(k % 3)]);
            if (k == longest) {
                // Element ChunkSize, the first of the second window of
                // characters, is the dash: wide after the wide text.
                m.addText({wide + "\xE2\x80\x94" "a" + std::string(600, 'b')});
                // No second run and no end entry for this one; the next beginParagraph() ends it.
                continue;
            }
            // Runs of one to seven letters shift the paragraphs against the window edges: k = 9
            // writes jjj.
            m.addText({std::string(static_cast<std::size_t>(k % 7 + 1), static_cast<char>('a' + k % 26))});
            m.addTextStyle(styles[static_cast<std::size_t>((k + 1) % 3)]);
            m.addText({"\xE4\xB8\xAD\xE2\x80\x94\xE2\x80\x9Cx"});
            m.endTextTypeOver(51);
        }
    });
    // Both checks guard the setup: the block has to be larger than the largest window of 1000
    // bytes, and the long paragraph must not fit into one either.
    ASSERT_GT(data.lengths[0], 3000);
    ASSERT_GT(*data.paragraphs[0].find(longest + 1) - *data.paragraphs[0].find(longest), 1000);
    EXPECT_EQ(word(load(longest), TextParagraphService::ChunkSize)->text, "\xE2\x80\x94");
    EXPECT_EQ(word(load(longest), TextParagraphService::ChunkSize)->charType, TextWordElement::Wide);
    // A window of 2 bytes holds a single unit, so there every entry is cut. The bytes are let go,
    // which makes the characters read their windows anew.
    expectWindowsGiveTheWholeBlocksParagraphs(count, {2, 100, 1000}, true);
}

TEST_F(ParagraphLoadingTest, ParagraphsOfABlockStillWrittenReadThroughWindowsAreThoseOfTheWholePart)
{
    std::filesystem::remove(data.dataFile);
    data.lengths[0] = 0;
    std::unique_ptr<TextModel> model = data.model();
    model->beginBlock(0);
    int count = 0;
    const auto paragraphs = [&](int more) {
        // count lives outside the lambda, so a second call goes on with the numbering: first 0 to
        // 29, then 30 to 39.
        for (; more > 0; --more, ++count) {
            model->beginParagraph(count);
            model->beginTextType(51);
            model->addText({std::string(static_cast<std::size_t>(count % 5 + 1), 'p'), "\xE4\xB8\xAD\xE2\x80\x94"});
        }
        ASSERT_TRUE(model->publishWritten());
    };
    paragraphs(30);
    expectWindowsGiveTheWholeBlocksParagraphs(count, {2, 64}, false);
    // Paragraph 29 is still open, so this text joins it before paragraph 30 begins.
    model->addText({"more of the open one"});
    paragraphs(10);
    // The readers are those of the first call, which have seen the shorter part. They have to read
    // paragraph 29 again, now with its longer text.
    expectWindowsGiveTheWholeBlocksParagraphs(count, {2, 64}, false);
    EXPECT_EQ(shape(load(29)), "c51 p p p p p \xE4\xB8\xAD \xE2\x80\x94 m o r e   o f   t h e   o p e n   o n e ");
}

// Counted by the storage's own account of the bytes it holds.
TEST_F(ParagraphLoadingTest, OneParagraphOfALargeBlockReadsOnlyTheWindowsAroundIt)
{
    // Forty letters of two bytes make at least 80 bytes a paragraph, so 400 of them come to
    // 32,000, above the 30 windows of 1024 bytes asked for below.
    const int count = 400;
    write([&](TextModel& m) {
        for (int k = 0; k < count; ++k) {
            m.beginParagraph(k);
            m.beginTextType(51);
            m.addText({std::string(40, static_cast<char>('a' + k % 26))});
        }
    });
    const qint64 window = 1024;
    ASSERT_GT(data.lengths[0], 30 * window);
    for (const int k : {0, count / 2, count - 1}) {
        // A new builder for each paragraph, so that the count of bytes kept covers this one alone.
        ParagraphBuilder windowed(&data, window);
        Position position(0, k, 0);
        ASSERT_NE(windowed.buildTextParagraph(&position), nullptr);
        // A paragraph is far shorter than a window but may lie across an edge, so two windows are
        // the most it needs. The check for more than 0 rules out a count that was never made.
        EXPECT_LE(windowed.cacheUse()->bytesKept, static_cast<std::size_t>(2 * window)) << "paragraph " << k;
        EXPECT_GT(windowed.cacheUse()->bytesKept, 0u);
    }
}

}  // namespace
