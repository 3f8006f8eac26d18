// Damaged and hostile block data never reads outside its buffer (run under
// AddressSanitizer): a violation ends the paragraph, and the book stays usable.
#include "core/foundation/block/TextModel.h"
#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/Position.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/paragraph/TextParagraphServiceHandler.h"
#include "tests/reader/engine/support/FakeParseFinishData.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/MessageCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The paragraphs with the start of one of them moved to offset.
ParagraphAddresses moved(const ParagraphAddresses& paragraphs, long long paragraph, long long offset)
{
    ParagraphAddresses result;
    for (const auto& [index, start] : paragraphs) {
        result.append(index, index == paragraph ? offset : start);
    }
    return result;
}

class DamagedBlockDataTest : public ::testing::Test {
protected:
    DamagedBlockDataTest() : data(dir.file("a_blocks"))
    {
        TextStyle style;
        style.color = "#102030";
        style.unitStyles[TextStyle::FONT_SIZE] = {1.5, TextStyle::EM_100};
        std::unique_ptr<TextModel> model = data.model();
        model->beginBlock(0);
        model->beginParagraph(0);
        model->beginTextType(51);
        model->addTextStyle(&style);
        model->addText({"first"});
        model->beginTextType(53);
        for (unsigned id : {1u, 2u, 3u}) {
            model->addIsExistAttribute(true);
            model->addAttribute(id, 5);
        }
        model->addIsExistAttribute(false);
        model->addText({"link"});
        model->endTextTypeOver(53);
        model->addImage(0, "b.epub:a.png", false);
        model->beginParagraph(1);
        model->beginTextType(51);
        model->addText({"second"});
        EXPECT_TRUE(model->flush());
        data.imageSizes[{0, 0}] = ReaderImageSizeHY(1, 1);
        block = TempDir::read(data.dataFile);
        good = data;
    }

    // Every test: whatever the damage, each decoded element is whole.
    ~DamagedBlockDataTest() override { EXPECT_EQ(malformed, 0u) << "elements that are not whole"; }

    // Decodes every paragraph of block 0 with fresh caches; counts the
    // elements and the malformed ones among them.
    std::size_t decodeAll()
    {
        ParagraphBuilder builder(&data);
        TextParagraphServiceHandler handler(&builder, &data);
        std::size_t elements = 0;
        for (int i = 0; i < 3; ++i) {
            Position position(0, i, 0);
            if (TextParagraphService* p = handler.loadTextParagraphService(&position)) {
                elements += p->getParagraphElementCount();
                for (std::size_t e = 0; e < p->getParagraphElementCount(); ++e) {
                    malformed += isWhole(p->getElement(static_cast<int>(e))) ? 0 : 1;
                }
            }
        }
        return elements;
    }

    // A known kind; a word holds one UTF-16 unit as one to three bytes of
    // UTF-8; an image is one the book has.
    static bool isWhole(const TextElement* element)
    {
        if (element == nullptr) {
            return false;
        }
        switch (element->elementType()) {
        case TextElement::Word: {
            const std::size_t size = static_cast<const TextWordElement*>(element)->text.size();
            return size >= 1 && size <= 3;
        }
        case TextElement::Image: return static_cast<const TextImageElement*>(element)->imageId == 0;
        case TextElement::Control:
        case TextElement::Style:
        case TextElement::ControlEnd: return true;
        default: return false;
        }
    }

    void rewrite(const std::string& bytes) { dir.write("a_blocks", bytes); }

    TempDir dir;
    FakeParseFinishData data;
    FakeParseFinishData good{""};
    std::string block;
    std::size_t malformed = 0;
    MessageCapture quiet;
};

TEST_F(DamagedBlockDataTest, DamagedTablesAndFilesNeverReadOutsideTheBuffer)
{
    const std::size_t intact = decodeAll();
    ASSERT_GT(intact, 10u);
    // Tables that point outside the file leave the block unread (and
    // retried later); damage inside it ends the paragraph that holds it.
    enum Outcome { Unread, Shorter, Any };
    struct Case {
        const char* what;
        Outcome outcome;
        std::function<void(FakeParseFinishData&, std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"paragraph address -1", Shorter,
         [](FakeParseFinishData& d, std::string&) { d.paragraphs[0] = moved(d.paragraphs[0], 0, -1); }},
        {"paragraph address past the block", Any,
         [](FakeParseFinishData& d, std::string&) { d.paragraphs[0] = moved(d.paragraphs[0], 1, 1 << 20); }},
        {"paragraphs out of order", Any,
         [](FakeParseFinishData& d, std::string&) {
             const long long first = *d.paragraphs[0].find(0);
             const long long second = *d.paragraphs[0].find(1);
             d.paragraphs[0] = moved(moved(d.paragraphs[0], 0, second), 1, first);
         }},
        {"block longer than the file", Unread, [](FakeParseFinishData& d, std::string&) { d.lengths[0] += 100; }},
        {"negative block length", Unread, [](FakeParseFinishData& d, std::string&) { d.lengths[0] = -8; }},
        {"block address past the file", Unread,
         [](FakeParseFinishData& d, std::string&) { d.addresses[0] = 1 << 30; }},
        {"truncated file", Unread, [](FakeParseFinishData&, std::string& b) { b.resize(b.size() / 2); }},
        {"text length past the end", Shorter, [](FakeParseFinishData&, std::string& b) { b[b.size() - 13] = '\x7F'; }},
        {"style length past the end", Shorter, [](FakeParseFinishData&, std::string& b) { b[6] = b[7] = '\xFF'; }},
    };
    for (const Case& c : cases) {
        data = good;
        data.dataFile = dir.file("a_blocks");
        std::string bytes = block;
        c.damage(data, bytes);
        rewrite(bytes);
        const std::size_t elements = decodeAll();
        if (c.outcome == Unread) {
            EXPECT_EQ(elements, 0u) << c.what;
        } else if (c.outcome == Shorter) {
            EXPECT_LT(elements, intact) << c.what;
        }
    }
}

TEST_F(DamagedBlockDataTest, ABlockIsReadOnceItsLengthIsRecorded)
{
    // The parse records a block's length after writing its data; a load
    // before that must not leave the block empty for good.
    const auto length = data.lengths[0];
    data.lengths[0] = 0;
    ParagraphBuilder builder(&data);
    TextParagraphServiceHandler handler(&builder, &data);
    Position position(0, 0, 0);
    EXPECT_EQ(handler.loadTextParagraphService(&position), nullptr);
    data.lengths[0] = length;
    const TextParagraphService* loaded = handler.loadTextParagraphService(&position);
    ASSERT_NE(loaded, nullptr);
    EXPECT_GT(loaded->getParagraphElementCount(), 0u);
}

TEST_F(DamagedBlockDataTest, ABlockIsReadOnceTheParseHasWrittenIt)
{
    // Before the parse reaches a block, the model knows neither its paragraphs
    // nor its length: the block reads as empty then, but is not kept so.
    const auto length = data.lengths[0];
    const auto paragraphs = data.paragraphs[0];
    data.lengths[0] = 0;
    data.paragraphs[0].clear();
    ParagraphBuilder builder(&data);
    TextParagraphServiceHandler handler(&builder, &data);
    Position position(0, 0, 0);
    const TextParagraphService* early = handler.loadTextParagraphService(&position);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->getParagraphElementCount(), 0u);
    data.lengths[0] = length;
    data.paragraphs[0] = paragraphs;
    const TextParagraphService* loaded = handler.loadTextParagraphService(&position);
    ASSERT_NE(loaded, nullptr);
    EXPECT_GT(loaded->getParagraphElementCount(), 0u);
}

// Beyond reading inside the buffer (the sanitizer's part): every element
// decoded from damaged data is whole (the fixture checks), a paragraph never
// yields more elements than its bytes can hold, and the intact data decodes
// as before afterwards.
TEST_F(DamagedBlockDataTest, EveryCutAndEveryByteValueAtEveryOffsetIsSurvived)
{
    const std::size_t intact = decodeAll();
    const long long size = static_cast<long long>(block.size());
    // Each element but a paragraph's leading control and style takes at least
    // one two-byte unit; three paragraphs are decoded.
    const std::size_t most = block.size() / 2 + 3 * 2;
    // A paragraph end at every offset cuts entries anywhere.
    for (long long cut = 1; cut < size; ++cut) {
        data.paragraphs[0] = moved(data.paragraphs[0], 1, cut);
        EXPECT_LE(decodeAll(), most) << "cut at " << cut;
    }
    data.paragraphs[0] = good.paragraphs[0];
    for (std::size_t at = 0; at < block.size(); ++at) {
        for (int value : {0x00, 0x01, 0x0F, 0x1E, 0x1F, 0x35, 0x3C, 0x7F, 0xFF}) {
            std::string bytes = block;
            bytes[at] = static_cast<char>(value);
            rewrite(bytes);
            EXPECT_LE(decodeAll(), most) << "byte " << value << " at " << at;
        }
    }
    rewrite(block);
    EXPECT_EQ(decodeAll(), intact);
}

TEST_F(DamagedBlockDataTest, DeepNestingEndsTheParagraphInsteadOfTheStack)
{
    std::string bytes;
    for (int i = 0; i < 200000; ++i) {
        bytes += BlockDataDecoder::units({30, 51});
    }
    rewrite(bytes);
    data.lengths[0] = static_cast<long long>(bytes.size());
    data.paragraphs[0] = {{0, 0}};
    const std::size_t elements = decodeAll();
    EXPECT_GT(elements, 0u);
    EXPECT_LT(elements, 200000u);
    EXPECT_TRUE(quiet.texts().join("\n").contains("damaged block data"));
}

}  // namespace
