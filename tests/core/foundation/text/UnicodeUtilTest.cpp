/*
 * Checks how UnicodeUtil validates, steps through, cleans, counts, converts, classifies, changes
 * the case of and trims UTF-8 text. Most tests give byte sequences written as hex escapes and
 * compare the result with values worked out by hand, and they share no state. Two levels of
 * strictness are fixed side by side: isUtf8String looks at the shape of a sequence and lets
 * over-long forms and surrogates pass, while wellFormedSequence refuses both. Truncated input runs
 * through most of the tests, since a lead byte can announce more bytes than the text still holds.
 */
#include "core/foundation/text/UnicodeUtil.h"

#include "tests/core/foundation/text/InPlaceEditCases.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef UnicodeUtil::Utf16String Utf16String;
typedef UnicodeUtil::Ucs4String Ucs4String;

// A heap copy of exactly the given bytes, so AddressSanitizer reports any
// read past the end (a std::string keeps a terminator and spare capacity).
class ExactBytes {
public:
    // An empty input gives a zero-length array, so begin() equals end() and neither is null. The
    // pointers stay valid only as long as this object lives, so it has to be a named local and not
    // a temporary.
    explicit ExactBytes(const std::string& bytes)
        : size(static_cast<int>(bytes.size())), data(new char[bytes.size()])
    {
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    const char* begin() const { return data.get(); }
    const char* end() const { return data.get() + size; }
    int length() const { return size; }

private:
    int size;
    std::unique_ptr<char[]> data;
};

struct ValidityCase {
    std::string bytes;
    bool valid;
};

} // namespace

TEST(UnicodeUtil, ValidatesUtf8)
{
    // A literal is split, as in "\xC3" "A", where the next character is itself a hex digit: a hex
    // escape takes in every digit that follows, so "\xC3A" would be one escape too large for a
    // char.
    const ValidityCase cases[] = {
        {"", true},
        {"plain ascii", true},
        {"a\xC3", false},
        {"\xC3\xA9", true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF0\x9F\x98", false},
        {"\x80", false},
        {"\xC3" "A", false},
        {"\xF8\x80\x80\x80\x80", false},
        {"\xC0\xAF", true}, // over-long forms pass
        {"\xED\xA0\x80", true}, // so do surrogates
    };
    for (const ValidityCase& c : cases) {
        const ExactBytes bytes(c.bytes);
        // The pointer-and-length form runs on the exact heap copy and the string form on the
        // original, and both must give the same verdict.
        EXPECT_EQ(UnicodeUtil::isUtf8String(bytes.begin(), bytes.length()), c.valid) << c.bytes;
        EXPECT_EQ(UnicodeUtil::isUtf8String(c.bytes), c.valid) << c.bytes;
    }
    // The byte \xFF can begin no UTF-8 sequence, so a true result here shows that a length of zero
    // or less ends the check before a byte is judged.
    EXPECT_TRUE(UnicodeUtil::isUtf8String("\xFF", 0));
    EXPECT_TRUE(UnicodeUtil::isUtf8String("\xFF", -1));
}

// The standard's table at its edges; each case's bytes end where they stop,
// so AddressSanitizer sees a read past a cut sequence.
TEST(UnicodeUtil, StepsByTheWellFormedSequences)
{
    typedef UnicodeUtil::Utf8Sequence Sequence;
    // For ill-formed input the length is the number of bytes that still made a valid start.
    // "\xE4\xB8\x41" gives 2, because 0x41 cannot continue the first two bytes; "\xED\xA0\x80"
    // gives 1, because after 0xED the second byte may not exceed 0x9F. Cut means that the bytes
    // were right so far but ended early, so more input could complete the character.
    const struct {
        std::string bytes;
        Sequence::Kind kind;
        std::size_t length;
    } cases[] = {
        {"A", Sequence::Character, 1},
        {"\x7F", Sequence::Character, 1},
        {"\xC2\x80", Sequence::Character, 2},
        {"\xE4\xB8\xAD", Sequence::Character, 3},
        {"\xE0\xA0\x80", Sequence::Character, 3},
        {"\xEF\xBF\xBF", Sequence::Character, 3},
        {"\xF0\x90\x80\x80", Sequence::Character, 4},
        {"\xF4\x8F\xBF\xBF", Sequence::Character, 4},
        {"\x80", Sequence::IllFormed, 1},
        {"\xC0\xAF", Sequence::IllFormed, 1},  // overlong
        {"\xC1\xBF", Sequence::IllFormed, 1},
        {"\xE0\x9F\xBF", Sequence::IllFormed, 1},
        {"\xED\xA0\x80", Sequence::IllFormed, 1},  // surrogate
        {"\xF0\x8F\xBF\xBF", Sequence::IllFormed, 1},
        {"\xF4\x90\x80\x80", Sequence::IllFormed, 1},  // past U+10FFFF
        {"\xF5\x80\x80\x80", Sequence::IllFormed, 1},
        {"\xFF", Sequence::IllFormed, 1},
        {"\xE4\x41", Sequence::IllFormed, 1},
        {"\xE4\xB8\x41", Sequence::IllFormed, 2},
        {"\xF0\x9F\x98\x41", Sequence::IllFormed, 3},
        {"\xC3", Sequence::Cut, 1},
        {"\xE4\xB8", Sequence::Cut, 2},
        {"\xF0\x9F\x98", Sequence::Cut, 3},
    };
    for (const auto& c : cases) {
        const ExactBytes bytes(c.bytes);
        const Sequence found = UnicodeUtil::wellFormedSequence(reinterpret_cast<const unsigned char*>(bytes.begin()),
                                                              static_cast<std::size_t>(bytes.length()));
        EXPECT_EQ(found.kind, c.kind) << c.bytes;
        EXPECT_EQ(found.length, c.length) << c.bytes;
    }
}

TEST(UnicodeUtil, CleansInvalidBytesAndUnfinishedSequences)
{
    // In "\x41\xE4\xB8\x42" the unfinished E4 B8 goes and the 0x42 that broke it stays. In
    // "\xC3\xC3\xA9" the first lead byte goes alone, and the second still joins with A9.
    const InPlaceEditCase cases[] = {
        {"\x41\xE4\xB8\x42", "\x41\x42"},
        {"\x41\x80\x42", "\x41\x42"},
        {"\x41\xE4\xB8", "\x41"},
        {"\xE4\xB8\xAD\xFF\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"\xC3\xC3\xA9", "\xC3\xA9"},
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        {"\x80\x80\x80", ""},
        {"", ""},
    };
    expectInPlaceEdits(UnicodeUtil::cleanUtf8String, cases);
    for (const InPlaceEditCase& c : cases) {
        // This checks the expected texts in the table, so no case can ask cleanUtf8String for a
        // result that isUtf8String would refuse.
        EXPECT_TRUE(UnicodeUtil::isUtf8String(c.edited));
    }
}

TEST(UnicodeUtil, CountsCharactersAndTheirBytes)
{
    const std::string text = "\x61\xE4\xB8\xAD";
    // utf8Length counts characters, while length turns a number of characters into the bytes they
    // cover from the start. The text is one byte and then three, so 1 character gives 1 byte, 2
    // give 4, and 5 still give 4 because the count stops at the end of the text.
    EXPECT_EQ(UnicodeUtil::utf8Length(text), 2);
    EXPECT_EQ(UnicodeUtil::length(text, 0), 0);
    EXPECT_EQ(UnicodeUtil::length(text, 1), 1);
    EXPECT_EQ(UnicodeUtil::length(text, 2), 4);
    EXPECT_EQ(UnicodeUtil::length(text, 5), 4);

    // A cut-off last character still counts as one and never covers more bytes than exist.
    const ExactBytes truncated("a\xE4\xB8");
    // 0xE4 announces three bytes but two are left. Trusting the lead byte would give 1 + 3 = 4
    // bytes instead of the 3 that exist.
    EXPECT_EQ(UnicodeUtil::utf8Length(truncated.begin(), truncated.length()), 2);
    EXPECT_EQ(UnicodeUtil::length(truncated.begin(), truncated.length(), 2), 3);
}

TEST(UnicodeUtil, ConvertsToUtf16)
{
    // Captures the log from before the first conversion, so that the check for zero lines below
    // also covers the stray and ill-formed bytes: they are replaced silently.
    ScopedCapturingLogger capture;
    Utf16String units;

    // The payload bits of E0 A4 B9 are 0, 0x24 and 0x39, which join as 0x24 << 6 | 0x39 = 0x0939.
    UnicodeUtil::utf8ToUtf16(units, std::string("\xE0\xA4\xB9"));
    EXPECT_EQ(units, (Utf16String{0x0939}));

    // The same string is passed again without being cleared, so this also shows that a conversion
    // replaces the old contents and does not append to them.
    UnicodeUtil::utf8ToUtf16(units, std::string("\x41\xC3\xA9"));
    EXPECT_EQ(units, (Utf16String{0x0041, 0x00E9}));

    // A stray continuation byte is exactly one unit.
    UnicodeUtil::utf8ToUtf16(units, std::string("a\xA9z"));
    EXPECT_EQ(units, (Utf16String{'a', 0xFFFD, 'z'}));

    // A character past U+FFFF is its surrogate pair; an ill-formed four-byte
    // sequence one replacement character.
    UnicodeUtil::utf8ToUtf16(units, std::string("\xF0\x9F\x98\x80" "b" "\xF0\xAA\x85\x88" "\xF0\x9F\x98\x41"));
    // For U+1F600, subtracting 0x10000 leaves 0xF600. Its upper ten bits, 0x3D, are added to
    // 0xD800 and its lower ten, 0x200, to 0xDC00, which gives D83D DE00. The last sequence ends in
    // 0x41, yet no 'A' follows the replacement character: all four bytes are taken as one unit.
    EXPECT_EQ(units, (Utf16String{0xD83D, 0xDE00, 'b', 0xD868, 0xDD48, 0xFFFD}));
    EXPECT_EQ(capture.log().lines().size(), 0u);

    // utf16Units must agree with what utf8ToUtf16 writes for the same bytes: two units for a
    // surrogate pair, and one for a replaced or cut sequence. A caller that counts with one and
    // converts with the other would otherwise get offsets that drift apart.
    EXPECT_EQ(UnicodeUtil::utf16Units("\xF0\x9F\x98\x80", 4), 2);
    EXPECT_EQ(UnicodeUtil::utf16Units("\xF0\x9F\x98\x41", 4), 1);
    EXPECT_EQ(UnicodeUtil::utf16Units("\xE4\xB8\xAD", 3), 1);
    EXPECT_EQ(UnicodeUtil::utf16Units("\xF0\x9F", 2), 1);
}

TEST(UnicodeUtil, ConvertsTruncatedSequencesWithoutReadingPastTheEnd)
{
    ScopedCapturingLogger capture;
    // Each input is 'a' followed by a lead byte whose sequence breaks off, with one, two or three
    // bytes present.
    const char* const inputs[] = {"a\xC3", "a\xE4", "a\xE4\xB8", "a\xF0", "a\xF0\x9F\x98"};
    for (const char* input : inputs) {
        const ExactBytes bytes(input);
        Utf16String units;
        UnicodeUtil::utf8ToUtf16(units, bytes.begin(), bytes.length());
        // A cut tail becomes a single unit however many bytes it has. The assertion stops the test
        // on a wrong size, so that the indexing below stays in range.
        ASSERT_EQ(units.size(), 2u) << input;
        EXPECT_EQ(units[0], 'a');

        Ucs4String values;
        UnicodeUtil::utf8ToUcs4(values, bytes.begin(), bytes.length());
        ASSERT_EQ(values.size(), 2u) << input;
        EXPECT_EQ(values[0], 'a');

        UnicodeUtil::Ucs4Char ch = 0;
        // The number of bytes after 'a', for example 3 for "a\xF0\x9F\x98". Stepping forward from
        // the lead byte and stepping back from the end must both cover exactly these bytes, even
        // though 0xF0 announces four.
        const int tail = bytes.length() - 1;
        EXPECT_EQ(UnicodeUtil::firstChar(ch, bytes.begin() + 1, tail), tail) << input;
        EXPECT_EQ(UnicodeUtil::lastChar(ch, bytes.begin(), bytes.end()), tail) << input;
    }
}

TEST(UnicodeUtil, ConvertsToUcs4)
{
    Ucs4String values;
    UnicodeUtil::utf8ToUcs4(values, std::string("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z"));
    // Unlike in UTF-16, a character past U+FFFF is one value here, so five characters give five
    // elements.
    EXPECT_EQ(values, (Ucs4String{'a', 0xE9, 0x4E2D, 0x1F600, 'z'}));

    // An expected count larger than the text only sizes the reservation.
    UnicodeUtil::utf8ToUcs4(values, std::string("\xE4\xB8\xAD"), 1000000);
    EXPECT_EQ(values, (Ucs4String{0x4E2D}));

    // The string still holds U+4E2D from the conversion above, so an empty input has to clear it.
    UnicodeUtil::utf8ToUcs4(values, std::string());
    EXPECT_TRUE(values.empty());
}

TEST(UnicodeUtil, DecodesFirstAndLastCharacter)
{
    UnicodeUtil::Ucs4Char ch = 0;
    const std::string text = "\xE4\xB8\xAD" "a\xC3\xA9";
    // The return value is the character's length in bytes, and the character itself goes into ch.
    // The text begins with a three-byte character and ends with a two-byte one, so the two
    // functions cannot pass by returning the same number.
    EXPECT_EQ(UnicodeUtil::firstChar(ch, text), 3);
    EXPECT_EQ(ch, 0x4E2Du);
    EXPECT_EQ(UnicodeUtil::lastChar(ch, text), 2);
    EXPECT_EQ(ch, 0xE9u);

    EXPECT_EQ(UnicodeUtil::firstChar(ch, std::string("\xF0\x9F\x98\x80")), 4);
    EXPECT_EQ(ch, 0x1F600u);
    EXPECT_EQ(UnicodeUtil::lastChar(ch, std::string("a\xF0\x9F\x98\x80")), 4);
    EXPECT_EQ(ch, 0x1F600u);
    // Four bytes that form no character are one replacement character.
    EXPECT_EQ(UnicodeUtil::firstChar(ch, std::string("\xF0\x8F\xBF\xBF")), 4);
    EXPECT_EQ(ch, UnicodeUtil::ReplacementChar);

    // Zero is the sign that there was no character. What ch holds then is not fixed here, so
    // callers should test the result before they use it.
    EXPECT_EQ(UnicodeUtil::firstChar(ch, std::string()), 0);
    EXPECT_EQ(UnicodeUtil::lastChar(ch, std::string()), 0);

    // A run of continuation bytes is not followed back past the text's start.
    const ExactBytes stray("\x80\x80");
    EXPECT_EQ(UnicodeUtil::lastChar(ch, stray.begin(), stray.end()), 2);
}

TEST(UnicodeUtil, EncodesUcsValues)
{
    // Four bytes hold the longest UTF-8 sequence. The returned count is the only mark of the end,
    // so the strings below are built with it and do not look for a terminator.
    char buffer[4];
    EXPECT_EQ(UnicodeUtil::ucs4ToUtf8(buffer, 0x4E2D), 3);
    EXPECT_EQ(std::string(buffer, 3), "\xE4\xB8\xAD");
    EXPECT_EQ(UnicodeUtil::ucs4ToUtf8(buffer, 0x00E9), 2);
    EXPECT_EQ(std::string(buffer, 2), "\xC3\xA9");
    EXPECT_EQ(UnicodeUtil::ucs4ToUtf8(buffer, 'q'), 1);
    EXPECT_EQ(buffer[0], 'q');
    EXPECT_EQ(UnicodeUtil::ucs4ToUtf8(buffer, 0x1F600), 4);
    EXPECT_EQ(std::string(buffer, 4), "\xF0\x9F\x98\x80");
    // No value UTF-8 cannot hold is written as it is.
    for (const UnicodeUtil::Ucs4Char bad : {0xD800u, 0xDFFFu, 0x110000u}) {
        EXPECT_EQ(UnicodeUtil::ucs4ToUtf8(buffer, bad), 3) << bad;
        EXPECT_EQ(std::string(buffer, 3), "\xEF\xBF\xBD") << bad;
    }

    std::string text = "stale";
    // D83D DE00 is a pair and becomes four bytes. The DE00 after it has no high half before it and
    // the final D83D no low half after it, so each becomes its own EF BF BD. The old "stale" must
    // be gone.
    UnicodeUtil::utf16ToUtf8(text, Utf16String{'a', 0xE9, 0x4E2D, 0xD83D, 0xDE00, 0xDE00, 0xD83D});
    EXPECT_EQ(text, "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
    UnicodeUtil::ucs4ToUtf8(text, Ucs4String{0x4E2D, 'b', 0x2A148});
    EXPECT_EQ(text, "\xE4\xB8\xAD" "b" "\xF0\xAA\x85\x88");
}

TEST(UnicodeUtil, RoundTripsText)
{
    // Holds characters of one, two, three and four bytes, so the way back has to join surrogate
    // pairs again. Only well-formed text can return unchanged, since ill-formed bytes become
    // replacement characters on the way out.
    const std::string text = "Lumenary \xE9\x98\x85\xE8\xAF\xBB\xE5\x99\xA8 caf\xC3\xA9 \xF0\xAA\x85\x88\xF0\x9F\x98\x80";
    Utf16String units;
    UnicodeUtil::utf8ToUtf16(units, text);
    std::string back;
    UnicodeUtil::utf16ToUtf8(back, units);
    EXPECT_EQ(back, text);
}

TEST(UnicodeUtil, ClassifiesSpaces)
{
    // The values sit at the edges of the accepted ranges, and the list below holds their
    // neighbours: 0x09 and 0x0D are spaces but 0x08 and 0x0E are not, and 0x200B is one but 0x200C
    // is not. U+00A0 is refused although the narrow no-break space U+202F is accepted.
    for (UnicodeUtil::Ucs4Char ch : {0x09u, 0x0Du, 0x20u, 0x1680u, 0x2000u, 0x200Bu, 0x2028u, 0x2029u,
                                     0x202Fu, 0x205Fu, 0x3000u}) {
        EXPECT_TRUE(UnicodeUtil::isSpace(ch)) << std::hex << ch;
    }
    for (UnicodeUtil::Ucs4Char ch : {0x08u, 0x0Eu, 0x41u, 0xA0u, 0x200Cu, 0x3001u, 0xFFFDu}) {
        EXPECT_FALSE(UnicodeUtil::isSpace(ch)) << std::hex << ch;
    }
}

TEST(UnicodeUtil, ClassifiesLineBreakPunctuation)
{
    // The result is a class and not a yes or no. Opening marks such as U+2018 and U+300A give 1,
    // their closing partners U+2019 and U+300B give 2, and letters give 0. Neighbouring values fix
    // where a range ends, as with 0x2006 giving 2 and 0x2007 giving 0.
    const std::pair<UnicodeUtil::Ucs4Char, int> cases[] = {
        {'A', 0},     {0x2000, 0}, {0x2001, 2}, {0x2006, 2}, {0x2007, 0}, {0x2018, 1},
        {0x2019, 2},  {0x201C, 1}, {0x201D, 2}, {0x201F, 1}, {0x2038, 2}, {0x2039, 1},
        {0x2047, 0},  {0x3001, 2}, {0x3004, 0}, {0x300A, 1}, {0x300B, 2}, {0x3030, 2},
        {0xFE53, 0},  {0xFE59, 1}, {0xFF08, 1}, {0xFF0C, 2}, {0xFF62, 1}, {0xFF65, 2},
        {0xFF66, 0},  {0x1F600, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnicodeUtil::isBreakable(c.first), c.second) << std::hex << c.first;
    }
}

TEST(UnicodeUtil, LowersAsciiLettersAlsoBesideOtherBytes)
{
    EXPECT_EQ(UnicodeUtil::toLower("ABC"), "abc");
    // The bytes C3 89 are a capital letter outside ASCII and stay as they are. Changing only A to
    // Z keeps the byte length and cannot damage a multi-byte character.
    EXPECT_EQ(UnicodeUtil::toLower("ABC\xC3\x89"), "abc\xC3\x89");
    EXPECT_EQ(UnicodeUtil::toLower("\xE5\xB0\x81\xE9\x9D\xA2.JPG"), "\xE5\xB0\x81\xE9\x9D\xA2.jpg");
    EXPECT_EQ(UnicodeUtil::toUpper("x.epub \xC3\xA9"), "X.EPUB \xC3\xA9");
}

TEST(UnicodeUtil, TrimsUnicodeWhiteSpace)
{
    // White space is matched as whole characters at both ends: E3 80 80 is U+3000 and E2 80 A8 is
    // U+2028. The space between "Title" and the last character stays, and text made only of white
    // space becomes empty.
    const InPlaceEditCase cases[] = {
        {"\xE3\x80\x80 Title \xE4\xB8\xAD\t", "Title \xE4\xB8\xAD"},
        {"  ", ""},
        {"\xE2\x80\xA8\xE3\x80\x80", ""},
        {"\xC2\xA0x", "\xC2\xA0x"}, // no-break space is kept
        // A four-byte character is never white space, and is never cut.
        {" \xF2\x80\x80\x80 ", "\xF2\x80\x80\x80"},
    };
    expectInPlaceEdits(UnicodeUtil::utf8Trim, cases);
}
