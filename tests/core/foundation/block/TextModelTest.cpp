/*
 * Encodes blocks with TextModel and checks the bytes that reach the data file, unit by unit or
 * through BlockDataDecoder, along with the tables the model fills. The fixture owns the tables and
 * the file name; a test makes a model on them, calls beginBlock, adds entries and calls flush,
 * which appends the block and records it. Entries are made of 16-bit units, low byte first, and
 * their length fields count bytes. The later tests push the model past its limits and check that a
 * failed model writes and records nothing more.
 */
#include "core/foundation/block/TextModel.h"

#include "core/foundation/css/TextStyle.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const auto units = BlockDataDecoder::units;

// Turns bytes into spaced pairs of hex digits, so that a mismatch can be read: encoded blocks are
// full of zero bytes. The unsigned loop variable matters, since a negative char shifted right
// would index before the digits.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Marks a table entry the model has not filled. Real addresses and lengths start at 0, so a block
// recorded as empty can be told from one that was not recorded.
constexpr long long Unset = -1;

// Holds the tables for blocks 0 to 3 and the data file. The models get pointers to these tables,
// so several models made in one test share them, and what one recorded is still there for the
// next.
class TextModelTest : public ::testing::Test {
protected:
    TextModelTest()
    {
        // The model records a block just when the tables already have an entry for it, so the
        // entries are made here in advance. The bare subscript on paragraphs makes an empty inner
        // table.
        for (int block = 0; block < 4; ++block) {
            addresses[block] = Unset;
            lengths[block] = Unset;
            paragraphs[block];
        }
    }

    std::unique_ptr<TextModel> makeModel() { return makeModel(dataFile); }

    std::unique_ptr<TextModel> makeModel(const std::string& file)
    {
        return std::make_unique<TextModel>(&addresses, &lengths, &paragraphs, file);
    }

    // The bytes of block 0 as a fresh encoder appends them to an empty file.
    std::string encode(const std::function<void(TextModel&)>& write)
    {
        // A new model counts from 0 and its first append fails if the file already holds bytes, so
        // the file of an earlier call has to go before a test can encode a second time.
        std::filesystem::remove(dataFile);
        std::unique_ptr<TextModel> model = makeModel();
        model->beginBlock(0);
        write(*model);
        // The block reaches the file in flush, so the file is read after it. A failed flush is
        // reported with the model's own reason.
        EXPECT_TRUE(model->flush()) << model->getFailureText();
        return TempDir::read(dataFile);
    }

    std::string encodeStyle(const TextStyle& style)
    {
        return encode([&](TextModel& model) { model.addTextStyle(&style); });
    }

    // Adds text entries that take exactly bytes more bytes (even, 0 or at least 4).
    static void fill(TextModel& model, long long bytes)
    {
        // An entry spends 4 bytes on its code and its length before the text. With the limit of
        // 32766 text bytes a full entry takes 32770.
        const long long fullEntry = 4 + TextModel::MaxTextEntryBytes;
        const std::string full(TextModel::MaxTextEntryBytes / 2, 'a');
        // A full entry is written when it leaves either nothing or at least 4 bytes, because a
        // smaller remainder could not hold the code and length of another entry.
        for (; bytes >= fullEntry + 4 || bytes == fullEntry; bytes -= fullEntry) {
            model.addText({full});
        }
        if (bytes > 0) {
            // Each ASCII character takes 2 bytes: for 100 bytes, (100 - 4) / 2 = 48 characters
            // give 4 + 96. For 4 bytes the text is empty and the entry is just its code and
            // length.
            model.addText({std::string(static_cast<std::size_t>(bytes - 4) / 2, 'b')});
        }
    }

    // Declared before dataFile, whose initializer calls it; members are initialized in the order
    // of their declaration.
    TempDir dir;
    std::string dataFile = dir.file("a_book.cache");
    TextModel::BlockTable addresses;
    TextModel::BlockTable lengths;
    TextModel::ParagraphTable paragraphs;
};

TEST_F(TextModelTest, TextRunIsOneEntryOfAllPieces)
{
    // The pieces are joined under one header: code 1, then length 6 for three characters of 2
    // bytes.
    EXPECT_EQ(hex(encode([](TextModel& m) { m.addText({"ab", "c"}); })),
              "01 00 06 00 61 00 62 00 63 00");
    // No pieces at all write nothing, while pieces that are all empty still write an entry of
    // length 0.
    EXPECT_EQ(encode([](TextModel& m) { m.addText({}); }), "");
    EXPECT_EQ(encode([](TextModel& m) { m.addText({"", ""}); }), units({1, 0}));
    // A BMP character is one unit; one beyond it its surrogate pair.
    EXPECT_EQ(encode([](TextModel& m) { m.addText({"\xE4\xB8\xAD", "\xF0\x9F\x98\x80"}); }),
              units({1, 6, 0x4E2D, 0xD83D, 0xDE00}));
}

TEST_F(TextModelTest, TextUnitHoldsItsCodesLengthAndUnits)
{
    // The second code is left out when it is 0 and stands before the length otherwise. The length
    // counts bytes, so two characters give 4.
    EXPECT_EQ(encode([](TextModel& m) { m.addTextUnit("\xE4\xB8\xAD" "a", 5, 0); }), units({5, 4, 0x4E2D, 'a'}));
    EXPECT_EQ(encode([](TextModel& m) { m.addTextUnit("ab", 5, 7); }), units({5, 7, 4, 'a', 'b'}));
    EXPECT_EQ(encode([](TextModel& m) { m.addTextUnit("", 9, 0); }), units({9, 0}));
    // A length that one unit cannot count writes nothing.
    EXPECT_EQ(encode([](TextModel& m) { m.addTextUnit(std::string(40000, 'x'), 5, 0); }), "");
}

TEST_F(TextModelTest, LongTextRunContinuesInFurtherEntriesWithoutLoss)
{
    // The limit is in bytes and a character here takes 2, so 32766 bytes hold 16383 characters.
    const int perEntry = TextModel::MaxTextEntryBytes / 2;
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> events;
    };
    // The pieces are split by the room left in the entry and not at their own borders. With 16000
    // and 1000 characters the first entry takes 383 of the second piece, and the next entry holds
    // the other 617.
    const std::vector<Case> cases = {
        {{std::string(perEntry, 'a')}, {"text \"" + std::string(perEntry, 'a') + "\""}},
        {{std::string(perEntry + 1, 'a')},
         {"text \"" + std::string(perEntry, 'a') + "\"", "text \"a\""}},
        {{std::string(16000, 'a'), std::string(1000, 'b')},
         {"text \"" + std::string(16000, 'a') + std::string(perEntry - 16000, 'b') + "\"",
          "text \"" + std::string(1000 - (perEntry - 16000), 'b') + "\""}},
        {{std::string(2 * perEntry + 5, 'c')},
         {"text \"" + std::string(perEntry, 'c') + "\"", "text \"" + std::string(perEntry, 'c') + "\"",
          "text \"ccccc\""}},
    };
    for (const Case& c : cases) {
        const std::string bytes = encode([&](TextModel& m) { m.addText(c.pieces); });
        EXPECT_EQ(BlockDataDecoder::decode(bytes), c.events);
    }
    // The length field of a full entry reads the same signed or unsigned.
    const std::string bytes = encode([&](TextModel& m) { m.addText({std::string(perEntry + 1, 'a')}); });
    // 32766 is the largest even number below 32768, where the sign bit of a 16-bit field would be
    // set.
    EXPECT_EQ(bytes.substr(0, 4), units({1, 32766}));
}

TEST_F(TextModelTest, StyleNumbersKeepTheirFullValue)
{
    struct Case {
        std::function<void(TextStyle&)> set;
        std::string bytes;
    };
    // Alignment 4, list number -1 and a background image write no item, so the style has length 0,
    // but list number 0 is a value and is written. Numbers 58 and 59 equal the ':' and ';' units
    // and must still come through as numbers. 300 and 315 need more than one byte; the low byte of
    // 315 is 59, so a cut value would look like the item end.
    const std::vector<Case> cases = {
        {[](TextStyle& s) { s.textAlignment = 4; }, units({60, 0})},
        {[](TextStyle& s) { s.textAlignment = 3; }, units({60, 8, 0, ':', 3, ';'})},
        {[](TextStyle& s) { s.listItemNumber = 0; }, units({60, 8, 6, ':', 0, ';'})},
        {[](TextStyle& s) { s.listItemNumber = -1; }, units({60, 0})},
        {[](TextStyle& s) { s.listItemNumber = 58; }, units({60, 8, 6, ':', 58, ';'})},
        {[](TextStyle& s) { s.listItemNumber = 59; }, units({60, 8, 6, ':', 59, ';'})},
        {[](TextStyle& s) { s.colspan = 300; }, units({60, 8, 12, ':', 300, ';'})},
        {[](TextStyle& s) { s.rowspan = 315; }, units({60, 8, 11, ':', 315, ';'})},
        {[](TextStyle& s) { s.backgroundImage = "a.png"; }, units({60, 0})},
    };
    for (const Case& c : cases) {
        TextStyle style;
        c.set(style);
        EXPECT_EQ(hex(encodeStyle(style)), hex(c.bytes));
    }
}

TEST_F(TextModelTest, StyleItemsFollowTheFixedKeyOrder)
{
    // The properties are set in exactly the reverse of the expected order, so the order in the
    // output can only come from the encoder. Readers of the data depend on it staying fixed; it is
    // not sorted by key, as 0, 4, 2, 1 shows.
    TextStyle style;
    style.unitStyles[TextStyle::MARGIN_TOP] = TextStyle::Unit(1, TextStyle::EM_100);
    style.unitStyles[TextStyle::PADDING] = TextStyle::Unit(3, TextStyle::PIXEL);
    style.borderBottomStyle = 5;
    style.borderRightStyle = 4;
    style.borderTopStyle = 3;
    style.borderLeftStyle = 2;
    style.borderBottomColor = "#000004";
    style.borderRightColor = "#000003";
    style.borderTopColor = "#000002";
    style.borderLeftColor = "#000001";
    style.backgrondColor = "#ffffff";
    style.color = "#ff0000";
    style.rowspan = 2;
    style.colspan = 3;
    style.listItemNumber = 7;
    style.listStyleType = 5;
    style.textDecoration = 1;
    style.fontWeight = 1;
    style.fontStyle = 2;
    style.verticalAlign = 6;
    style.textAlignment = 1;
    EXPECT_EQ(BlockDataDecoder::decode(encodeStyle(style)),
              std::vector<std::string>({"style {0=1 4=6 2=2 1=1 3=1 5=5 6=7 12=3 11=2 51=#ff0000 52=#ffffff "
                                        "54=#000001 55=#000002 56=#000003 57=#000004 7=2 8=3 9=4 10=5 "
                                        "100=3.0px 107=1.0em}"}));
}

TEST_F(TextModelTest, ColourTextsKeepEveryByteButTheItemEnd)
{
    struct Case {
        std::string color;
        std::string bytes;
    };
    // A colour is copied byte by byte and not decoded as UTF-8: the byte E4 is sign-extended to
    // FFE4. A ';' inside the text is dropped, since it would end the item early, and a zero byte
    // ends the text, so "ab" is all that is left of the last one.
    const std::vector<Case> cases = {
        {"#a0b1c2", units({60, 20, 51, ':', '#', 'a', '0', 'b', '1', 'c', '2', ';'})},
        {"\xE4x", units({60, 10, 51, ':', 0xFFE4, 'x', ';'})},
        {"re;d", units({60, 12, 51, ':', 'r', 'e', 'd', ';'})},
        {std::string("ab\0cd", 5), units({60, 10, 51, ':', 'a', 'b', ';'})},
    };
    for (const Case& c : cases) {
        TextStyle style;
        style.color = c.color;
        EXPECT_EQ(hex(encodeStyle(style)), hex(c.bytes));
    }
}

TEST_F(TextModelTest, LengthsKeepTheirSignificantDecimals)
{
    struct Case {
        double value;
        TextStyle::SizeUnit unit;
        std::string text;
        unsigned int unitCode;
    };
    // A length is printed with at least one decimal and without further trailing zeros, so 2
    // becomes "2.0". A value too small for the decimals kept, such as 0.0000001, becomes "0.0".
    // The unit follows the text as a number, with FFFF for an undefined one.
    const std::vector<Case> cases = {
        {1.5, TextStyle::EM_100, "1.5", 2},
        {2, TextStyle::PIXEL, "2.0", 0},
        {0.75, TextStyle::EM_100, "0.75", 2},
        {1.05, TextStyle::EM_100, "1.05", 2},
        {12.345678, TextStyle::POINT, "12.345678", 1},
        {-100, TextStyle::PIXEL, "-100.0", 0},
        {0.0000001, TextStyle::PERCENT, "0.0", 5},
        {1, TextStyle::UNDEFINED, "1.0", 0xFFFF},
        {3, TextStyle::CH, "3.0", 11},
    };
    for (const Case& c : cases) {
        TextStyle style;
        style.unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(c.value, c.unit);
        std::string expected = units({TextStyle::FONT_SIZE, ':'});
        // The number is stored as text, one unit for each character, and not as a binary value.
        for (char ch : c.text) {
            expected += units({static_cast<unsigned char>(ch)});
        }
        expected += units({c.unitCode, ';'});
        // The size is taken before the header is put in front, as the length field covers the
        // items alone. For "1.5" that is key, colon, three characters, unit code and semicolon: 7
        // units, 14 bytes.
        expected = units({60, static_cast<unsigned int>(expected.size())}) + expected;
        EXPECT_EQ(hex(encodeStyle(style)), hex(expected)) << c.text;
    }
}

TEST_F(TextModelTest, LengthsRepeatedInABlockEncodeAsAlone)
{
    // One encoder prints each length once and reuses the text: lengths that
    // meet in its memory, or differ in far decimals or sign only, never mix.
    std::vector<double> values = {1.0000001, 1.0, -0.0, 0.0, 1e300, -1e-300, 12.345678};
    // Quarter steps from 0 to 24.75 add many different lengths, and also repeat 0.0 and 1.0 from
    // the list above.
    for (int i = 0; i < 100; ++i) {
        values.push_back(i * 0.25);
    }
    const auto styleOf = [](double value) {
        auto style = std::make_unique<TextStyle>();
        style->unitStyles[TextStyle::MARGIN_TOP] = TextStyle::Unit(value, TextStyle::EM_100);
        return style;
    };
    std::string alone;
    for (double value : values) {
        // Each call uses a fresh model, so nothing remembered from an earlier length can influence
        // these bytes.
        alone += encodeStyle(*styleOf(value));
    }
    const std::string together = encode([&](TextModel& m) {
        // In the second round every length has been seen before, so its entry may come from
        // remembered text and must still match.
        for (int round = 0; round < 2; ++round) {
            for (double value : values) {
                // The temporary style lives until the end of this statement, so the pointer is
                // valid for the whole call. The next style may get the same address, so a style
                // must not be recognized by its pointer.
                m.addTextStyle(styleOf(value).get());
            }
        }
    });
    EXPECT_EQ(hex(together), hex(alone + alone));
}

TEST_F(TextModelTest, StylesRepeatedInABlockEncodeAsAlone)
{
    // Styles that differ in one written property each, written again and
    // again in a block: each entry is what the style alone gives.
    using Change = std::function<void(TextStyle&)>;
    // Neighbouring changes are close on purpose: colours that differ in the last digit, the same
    // colour on different borders, the same number in different units, zero with either sign.
    // Mixing up two of them would put a wrong entry into the block.
    const std::vector<Change> changes = {
        [](TextStyle&) {},
        [](TextStyle& s) { s.textAlignment = 3; },
        [](TextStyle& s) { s.textAlignment = 4; },
        [](TextStyle& s) { s.verticalAlign = 2; },
        [](TextStyle& s) { s.fontStyle = 1; },
        [](TextStyle& s) { s.fontWeight = 2; },
        [](TextStyle& s) { s.textDecoration = 1; },
        [](TextStyle& s) { s.listStyleType = 5; },
        [](TextStyle& s) { s.listItemNumber = 0; },
        [](TextStyle& s) { s.colspan = 2; },
        [](TextStyle& s) { s.rowspan = 3; },
        [](TextStyle& s) { s.color = "#034fcd"; },
        [](TextStyle& s) { s.color = "#034fce"; },
        [](TextStyle& s) { s.backgrondColor = "#034fcd"; },
        [](TextStyle& s) { s.borderLeftColor = "red"; },
        [](TextStyle& s) { s.borderTopColor = "red"; },
        [](TextStyle& s) { s.borderRightColor = "red"; },
        [](TextStyle& s) { s.borderBottomColor = "red"; },
        [](TextStyle& s) { s.borderLeftStyle = 4; },
        [](TextStyle& s) { s.borderTopStyle = 4; },
        [](TextStyle& s) { s.borderRightStyle = 4; },
        [](TextStyle& s) { s.borderBottomStyle = 4; },
        [](TextStyle& s) { s.backgroundImage = "a.png"; },
        [](TextStyle& s) { s.unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(1.5, TextStyle::EM_100); },
        [](TextStyle& s) { s.unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(1.5, TextStyle::PIXEL); },
        [](TextStyle& s) { s.unitStyles[TextStyle::MARGIN_TOP] = TextStyle::Unit(1.5, TextStyle::EM_100); },
        [](TextStyle& s) { s.unitStyles[TextStyle::MARGIN_TOP] = TextStyle::Unit(-0.0, TextStyle::EM_100); },
        [](TextStyle& s) { s.unitStyles[TextStyle::MARGIN_TOP] = TextStyle::Unit(0.0, TextStyle::EM_100); },
    };
    const auto styleOf = [&](std::size_t first, std::size_t second) {
        auto style = std::make_unique<TextStyle>();
        // A common colour and line height give the styles a shared base, so that they differ in
        // the changes alone. A change to the colour replaces the base value.
        style->color = "#000000";
        style->unitStyles[TextStyle::LINE_HEIGHT] = TextStyle::Unit(1.2, TextStyle::EM_100);
        changes[first](*style);
        changes[second](*style);
        return style;
    };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t first = 0; first < changes.size(); ++first) {
        // Starts at first itself, so each change also occurs alone, applied twice with the same
        // result. Steps of 5 keep the number of pairs at 93 instead of all 406.
        for (std::size_t second = first; second < changes.size(); second += 5) {
            pairs.emplace_back(first, second);
        }
    }
    std::string alone;
    for (const auto& [first, second] : pairs) {
        alone += encodeStyle(*styleOf(first, second));
    }
    const std::string together = encode([&](TextModel& m) {
        // The first round meets the styles as new ones, the later two as repeats, and all three
        // must give the same bytes.
        for (int round = 0; round < 3; ++round) {
            for (const auto& [first, second] : pairs) {
                m.addTextStyle(styleOf(first, second).get());
            }
        }
    });
    EXPECT_EQ(hex(together), hex(alone + alone + alone));
}

TEST_F(TextModelTest, KindsAndAttributesAreFixedSizeWords)
{
    std::vector<long long> returned;
    const std::string bytes = encode([&](TextModel& m) {
        m.beginTextType(51);
        m.beginTextType(static_cast<unsigned char>(-1));
        m.endTextTypeOver(53);
        returned.push_back(m.addIsExistAttribute(true));
        returned.push_back(m.addAttribute(0x1FF, 70000));
        returned.push_back(m.addIsExistAttribute(false));
    });
    // Fields keep the low bits of what they are given. Attribute id 1FF is cut to FF, and 70000,
    // which is 11170 in hex, is stored as 1170 and shows as 70 11.
    EXPECT_EQ(hex(bytes), "1E 00 33 00 1E 00 FF 00 1F 00 35 00 01 00 FF 00 70 11 00 00");
    // The attribute calls return the position in the block after their own write. Three kind
    // entries take 12 bytes, then the flag brings it to 14, the id and value to 18 and the closing
    // flag to 20.
    EXPECT_EQ(returned, (std::vector<long long>{14, 18, 20}));
}

TEST_F(TextModelTest, HyperlinkRunDecodesWithItsAttributes)
{
    TextStyle linkStyle;
    linkStyle.color = "#034fcd";
    TextStyle plain;
    const std::string bytes = encode([&](TextModel& m) {
        m.beginParagraph(0);
        m.beginTextType(51);
        m.addTextStyle(&plain);
        m.addText({"see "});
        m.beginTextType(53);
        // Each attribute is announced by a flag of 1, and the flag of 0 after the loop ends the
        // list. Without that last flag a reader would take the style that follows for part of the
        // list.
        for (unsigned int id = 1; id <= 3; ++id) {
            m.addIsExistAttribute(true);
            m.addAttribute(id, id == 3 ? 15 : 2 * id);
        }
        m.addIsExistAttribute(false);
        m.addTextStyle(&linkStyle);
        m.addText({"note"});
        m.endTextTypeOver(53);
        m.beginTextType(25);
        // Kind 25 has an attribute list that is empty, so the flag of 0 stands alone. Kind 17
        // below has no list at all and goes straight on to its text; the decoder has to tell the
        // two apart.
        m.addIsExistAttribute(false);
        m.addText({"x"});
        m.endTextTypeOver(25);
        m.beginTextType(17);
        m.addText({"y"});
        m.endTextTypeOver(17);
    });
    // The paragraph table is filled when encode flushes block 0, so it can be passed on here to
    // mark where paragraph 0 starts.
    EXPECT_EQ(BlockDataDecoder::decode(bytes, paragraphs[0]),
              (std::vector<std::string>{"paragraph 0", "begin 51", "style {}", "text \"see \"", "begin 53",
                                        "attrs {1=2 2=4 3=15}", "style {51=#034fcd}", "text \"note\"", "end 53",
                                        "begin 25", "attrs {}", "text \"x\"", "end 25", "begin 17", "text \"y\"",
                                        "end 17"}));
}

TEST_F(TextModelTest, ImageEntryCarriesNumberAndPath)
{
    // The entry is code 15, the image number, the length of the path in bytes and the path. The
    // last argument, true here, has no unit of its own in it.
    EXPECT_EQ(hex(encode([](TextModel& m) { m.addImage(2, "b:\xE4\xB8\xAD", true); })),
              hex(units({15, 2, 6, 'b', ':', 0x4E2D})));
    EXPECT_EQ(BlockDataDecoder::decode(encode([](TextModel& m) { m.addImage(65535, "book.epub:a.png", false); })),
              std::vector<std::string>{"image 65535 \"book.epub:a.png\""});
}

TEST_F(TextModelTest, ImageThatTheFieldsCannotHoldFailsTheBlock)
{
    // The number has one unit, so 65536 and -1 do not fit. The third path is one character over
    // the limit; unlike a text run, a path cannot continue in a further entry, so the block fails
    // instead.
    const std::vector<std::function<void(TextModel&)>> writes = {
        [](TextModel& m) { m.addImage(65536, "a.png", false); },
        [](TextModel& m) { m.addImage(-1, "a.png", false); },
        [](TextModel& m) { m.addImage(0, std::string(TextModel::MaxTextEntryBytes / 2 + 1, 'p'), false); },
    };
    for (const auto& write : writes) {
        // A failure lasts as long as its model, so each case needs a new one.
        std::unique_ptr<TextModel> model = makeModel();
        model->beginBlock(0);
        write(*model);
        EXPECT_TRUE(model->isFailed());
        EXPECT_NE(model->getFailureText().find("image"), std::string::npos);
        EXPECT_FALSE(model->flush());
    }
    // The failed flush returns before it opens the file, so not even an empty one is left behind.
    EXPECT_FALSE(std::filesystem::exists(dataFile));
    EXPECT_EQ(lengths[0], Unset);
}

TEST_F(TextModelTest, BlocksAreAppendedAndRecordedInTheModel)
{
    ScopedCapturingLogger capture;
    std::unique_ptr<TextModel> model = makeModel();
    struct Block {
        int index;
        long long bytes;
        long long address;
    };
    // Block 2 is empty: it shares its address with the next block. Block 7 has
    // no entries in the tables: it is appended but not recorded.
    for (const Block& block : {Block{0, 100, 0}, Block{1, 40, 100}, Block{2, 0, 140}, Block{3, 8, 140},
                               Block{7, 4, 148}}) {
        // The address is the number of bytes appended so far: 100 for block 1, then 100 + 40 = 140
        // for block 2.
        EXPECT_EQ(model->beginBlock(block.index), block.address);
        fill(*model, block.bytes);
        EXPECT_TRUE(model->flush());
    }

    // The comparison covers the whole tables, so it also shows that block 7 did not add an entry
    // of its own.
    EXPECT_EQ(addresses, (TextModel::BlockTable{{0, 0}, {1, 100}, {2, 140}, {3, 140}}));
    EXPECT_EQ(lengths, (TextModel::BlockTable{{0, 100}, {1, 40}, {2, 0}, {3, 8}}));
    // 100 + 40 + 0 + 8 + 4: block 7 is in the file although no table points to it.
    EXPECT_EQ(std::filesystem::file_size(dataFile), 152u);
    EXPECT_EQ(BlockDataDecoder::decode(BlockDataDecoder::readBlock(dataFile, addresses[3], lengths[3])),
              std::vector<std::string>{"text \"bb\""});
    EXPECT_EQ(capture.log().count(" TextModel::flush  strBlockSize:  40"), 1u);
    // The empty block leaves the total at 140, so two flushes report the same figure.
    EXPECT_EQ(capture.log().count(" TextModel::flush totalDataIndex :  140"), 2u);
    EXPECT_EQ(capture.log().count(" TextModel::flush strAddress :  100"), 1u);
    model.reset();
    EXPECT_EQ(capture.log().count("TextModel  TextModel::~TextModel()"), 1u);
}

TEST_F(TextModelTest, ParagraphKeepsItsFirstStart)
{
    std::unique_ptr<TextModel> model = makeModel();
    model->beginBlock(1);
    model->beginParagraph(0);
    model->beginTextType(51);
    model->addText({"a"});
    // Paragraph 0 is announced again at offset 10, after 4 bytes of kind and 6 of text; the start
    // at 0 must stay.
    model->beginParagraph(0);
    model->beginParagraph(1);
    model->beginTextType(51);
    model->endParagraph();
    // Queries see a block's paragraphs once it is written, all at once.
    EXPECT_TRUE(paragraphs[1].empty());
    ASSERT_TRUE(model->flush());
    EXPECT_EQ(paragraphs[1], (ParagraphAddresses{{0, 0}, {1, 10}}));
    model->beginBlock(9); // no inner map: nothing recorded
    model->beginParagraph(0);
    ASSERT_TRUE(model->flush());
    EXPECT_EQ(paragraphs.count(9), 0u);
    // Encoded again, the block keeps the first start of each index.
    model->beginBlock(1);
    model->beginParagraph(0);
    model->beginParagraph(1);
    model->beginParagraph(2);
    ASSERT_TRUE(model->flush());
    // Offsets count from the start of the block, not of the file: paragraph 2 gets 0 although the
    // second encoding is appended after the 14 bytes of the first. Paragraphs 0 and 1 keep the
    // values they had.
    EXPECT_EQ(paragraphs[1], (ParagraphAddresses{{0, 0}, {1, 10}, {2, 0}}));
}

TEST_F(TextModelTest, BlockThatFillsTheBufferExactlyIsWritten)
{
    std::unique_ptr<TextModel> model = makeModel();
    model->beginBlock(0);
    // The limit is inclusive: the last byte of the buffer may be used, and the block still goes
    // out whole.
    fill(*model, TextModel::BlockBufferSize);
    EXPECT_TRUE(model->flush()) << model->getFailureText();
    EXPECT_EQ(lengths[0], TextModel::BlockBufferSize);
    EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(dataFile)), TextModel::BlockBufferSize);
}

TEST_F(TextModelTest, EntryPastTheBufferFailsTheRunAndWritesNothing)
{
    ScopedCapturingLogger capture;
    std::unique_ptr<TextModel> model = makeModel();
    model->beginBlock(0);
    fill(*model, TextModel::BlockBufferSize - 2);
    // Two bytes are left and an attribute needs four. Nothing of it is written, so the returned
    // position stays where it was.
    EXPECT_EQ(model->addAttribute(1, 1), TextModel::BlockBufferSize - 2);
    EXPECT_TRUE(model->isFailed());
    EXPECT_NE(model->getFailureText().find("block 0 is larger than the block buffer"), std::string::npos);
    // Nothing more is written, not even what would still fit.
    EXPECT_EQ(model->addIsExistAttribute(false), TextModel::BlockBufferSize - 2);
    EXPECT_FALSE(model->flush());
    EXPECT_FALSE(std::filesystem::exists(dataFile));
    EXPECT_EQ(lengths[0], Unset);
    // The failure sticks for the rest of the run.
    EXPECT_EQ(model->beginBlock(1), 0);
    model->addText({"a"});
    EXPECT_FALSE(model->flush());
    EXPECT_EQ(addresses[1], Unset);
    // The calls made after the first failure are refused quietly, so the log has one line for the
    // whole run.
    EXPECT_EQ(capture.log().count("TextModel failed"), 1u);
}

TEST_F(TextModelTest, TextRunPastTheBufferFailsTheBlock)
{
    std::unique_ptr<TextModel> model = makeModel();
    model->beginBlock(0);
    // At 2 bytes a character the second piece alone would fill the buffer, so the first piece and
    // the entry headers push the run over it.
    model->addText({"a", std::string(TextModel::BlockBufferSize / 2, 'b')});
    EXPECT_TRUE(model->isFailed());
    EXPECT_FALSE(model->flush());
    EXPECT_FALSE(std::filesystem::exists(dataFile));
}

TEST_F(TextModelTest, StyleLongerThanItsLengthFieldFailsTheBlock)
{
    TextStyle style;
    // 40000 characters make 80000 bytes, more than the 65535 that the one-unit length field can
    // hold. A style is a single entry and is not split as text is.
    style.color = std::string(40000, 'c');
    std::unique_ptr<TextModel> model = makeModel();
    model->beginBlock(0);
    model->addTextStyle(&style);
    EXPECT_TRUE(model->isFailed());
    EXPECT_NE(model->getFailureText().find("style"), std::string::npos);
}

TEST_F(TextModelTest, FailedAppendFailsTheRunAndRecordsNothing)
{
    ScopedCapturingLogger capture;
    const std::string missingFolder = dir.file("missing/a_book.cache");
    std::unique_ptr<TextModel> model = makeModel(missingFolder);
    EXPECT_EQ(model->beginBlock(0), 0);
    // Adding entries succeeds because they stay in memory; the missing folder is noticed when
    // flush opens the file.
    fill(*model, 12);
    EXPECT_FALSE(model->flush());
    EXPECT_TRUE(model->isFailed());
    EXPECT_NE(model->getFailureText().find("could not be written"), std::string::npos);
    EXPECT_EQ(lengths[0], Unset);
    EXPECT_EQ(capture.log().count("CachedMemory  writeCacheToFile open fail , fileName : " + missingFolder), 1u);
    // The running total did not grow: the next block would start where the file ends.
    EXPECT_EQ(model->beginBlock(1), 0);
    // Block 1 is empty and would need no bytes, yet its flush fails too, because the model is
    // already failed.
    EXPECT_FALSE(model->flush());
}

TEST_F(TextModelTest, StaleBytesInTheDataFileFailTheRun)
{
    // The 5 bytes would shift every block away from its recorded address, as the model counts from
    // 0. The first flush fails, and the length stays unset.
    dir.write("a_book.cache", "stale");
    std::unique_ptr<TextModel> model = makeModel();
    model->beginBlock(0);
    fill(*model, 4);
    EXPECT_FALSE(model->flush());
    EXPECT_EQ(lengths[0], Unset);
}

} // namespace
