#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 helpers for the core, which keeps all text as UTF-8 byte strings.
// Nothing here throws or reads outside the given bytes: malformed or truncated
// input gets a defined result. A character past U+FFFF is one UCS-4 value and
// a surrogate pair of UTF-16 units.
class UnicodeUtil {
public:
    typedef std::uint16_t Utf16Unit;
    typedef std::vector<Utf16Unit> Utf16String;
    typedef std::uint32_t Ucs4Char;
    typedef std::vector<Ucs4Char> Ucs4String;

    // What a truncated sequence or a stray continuation byte decodes to.
    static constexpr Ucs4Char ReplacementChar = 0xFFFD;

    // True for the bytes 10xxxxxx that continue a multi-byte sequence.
    static constexpr bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

    // What starts at one place of UTF-8 bytes, by the Unicode standard's
    // table of well-formed sequences: the lead byte decides the length and the
    // range of the second byte, which keeps out overlong forms (C0, C1, E0
    // 80-9F, F0 80-8F), surrogates (ED A0-BF) and values past U+10FFFF (F4
    // 90-BF, F5-FF).
    struct Utf8Sequence {
        enum Kind {
            // A well-formed character of `length` bytes.
            Character,
            // The longest ill-formed part there, `length` bytes, to be passed over as one.
            IllFormed,
            // The `length` bytes of a well-formed beginning that the end of the bytes cuts.
            Cut,
        };
        Kind kind;
        std::size_t length;
    };
    // The sequence at `bytes`, of which `left` (at least 1) are there.
    static Utf8Sequence wellFormedSequence(const unsigned char* bytes, std::size_t left);

    // Multi-byte characters and ill-formed parts of UTF-8 bytes; ASCII counts
    // in neither. A character cut by the end counts as ill-formed unless
    // cutAtEnd (the bytes go on beyond them).
    struct Utf8Tally {
        long characters = 0;
        long illFormed = 0;
    };
    static Utf8Tally tallyUtf8(const char* text, std::size_t length, bool cutAtEnd);

    // True when the bytes form complete sequences (over-long forms and
    // surrogates are accepted). A length of 0 or less is valid.
    static bool isUtf8String(const char* text, int length);
    static bool isUtf8String(const std::string& text);

    // Removes every byte and unfinished sequence that is not valid UTF-8.
    static void cleanUtf8String(std::string& text);

    // Number of characters, stepping by the lead bytes without validating.
    static int utf8Length(const char* text, int length);
    static int utf8Length(const std::string& text);

    // Number of bytes taken by the first charCount characters.
    static int length(const char* text, int length, int charCount);
    static int length(const std::string& text, int charCount);

    // One value per character; a negative expectedCount makes it count first.
    static void utf8ToUcs4(Ucs4String& to, const char* from, int length, int expectedCount = -1);
    static void utf8ToUcs4(Ucs4String& to, const std::string& from, int expectedCount = -1);

    // One unit per character, two (a surrogate pair) for a character past
    // U+FFFF.
    static void utf8ToUtf16(Utf16String& to, const char* from, int length);
    static void utf8ToUtf16(Utf16String& to, const std::string& from);
    // The UTF-16 units of the one character of `length` bytes at `text`, as
    // the stored text holds it and the reading engine counts its elements:
    // two for a character past U+FFFF, else one.
    static int utf16Units(const char* text, int length);
    // True for the first unit of a surrogate pair.
    static constexpr bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
    // True for the second unit of a surrogate pair.
    static constexpr bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
    // The character of a surrogate pair.
    static constexpr Ucs4Char fromSurrogates(std::uint32_t high, std::uint32_t low)
    {
        return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
    }

    // True when the text is one character of a word of an alphabet that
    // spaces its words: a letter (Latin, Greek, Cyrillic, Armenian, Hebrew,
    // Arabic and its Persian and Urdu letters, with their accents, points and
    // combining marks), a digit, an apostrophe (’ ' ʼ) or a zero-width
    // joiner or non-joiner: characters the layout measures one by one, so a
    // line may split their words only with a hyphen. Wide characters are laid
    // out as cells, between which a line may break.
    static bool isWordLetter(const std::string& text);
    static bool isWordLetter(Ucs4Char c);

    // The character a line lays out for one UTF-8 character: a no-break
    // space is measured and broken at as a space (the reading engine shows
    // it as one), any other character is itself.
    static std::string_view laidOutAs(std::string_view character)
    {
        return character == "\xC2\xA0" ? std::string_view(" ") : character;
    }

    // Decodes the first character; returns its byte length (0 for no text).
    // A four-byte lead byte always gives 4 (the bytes that are there), with
    // its character, or ReplacementChar when it is ill-formed; a stray continuation byte
    // gives ReplacementChar and 1; a cut-off sequence gives ReplacementChar and
    // the bytes that are there.
    static int firstChar(Ucs4Char& ch, const char* text, int length);
    static int firstChar(Ucs4Char& ch, const std::string& text);

    // Decodes the last character of [begin, end); returns the number of bytes
    // from its lead byte to the end (0 for no text).
    static int lastChar(Ucs4Char& ch, const char* begin, const char* end);
    static int lastChar(Ucs4Char& ch, const std::string& text);

    // Writes the UTF-8 form of one character into at least 4 bytes; returns
    // its length. A surrogate or a value past U+10FFFF is written as
    // ReplacementChar.
    static int ucs4ToUtf8(char* to, Ucs4Char ch);

    // Replaces the string with the UTF-8 form of every value; a positive
    // reserveHint is reserved first.
    static void ucs4ToUtf8(std::string& to, const Ucs4String& from, int reserveHint = -1);
    // The same for UTF-16 units; a surrogate without its other half is
    // written as ReplacementChar.
    static void utf16ToUtf8(std::string& to, const Utf16String& from);

    static bool isSpace(Ucs4Char ch);
    // 1 for opening brackets and quotes, 2 for other punctuation and spaces
    // that may end a line, 0 otherwise.
    static int isBreakable(Ucs4Char ch);

    // ASCII letters only; every other byte is copied as it is.
    static std::string toLower(const std::string& text);
    static std::string toUpper(const std::string& text);

    // Removes white space characters at both ends.
    static void utf8Trim(std::string& text);
};
