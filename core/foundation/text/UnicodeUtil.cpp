/*
 * Converts text between UTF-8, UTF-16 and UCS-4, checks and repairs UTF-8, and sorts characters
 * into spaces, break points and word letters. Lead bytes are read in three degrees of strictness:
 * stepLength only gives a stride, validLeadLength refuses impossible leads, and wellFormedSequence
 * applies the full range rules. decodeAt is the bounded decoder beneath firstChar, lastChar,
 * utf8ToUtf16, utf16Units and utf8Trim, and the single-character ucs4ToUtf8 is the encoder beneath
 * both string writers. No state is kept between calls, and lengths of UTF-8 text are in bytes.
 */
#include "core/foundation/text/UnicodeUtil.h"

#include "core/foundation/text/StringService.h"

#include <algorithm>
#include <iterator>

namespace {

typedef UnicodeUtil::Ucs4Char Ucs4Char;


// Sequence length from the lead byte by bit tests alone, without validating.
int stepLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    // Bit 0x20 is clear in C0-DF and bit 0x10 in E0-EF, which leaves 4 for F0 and up. A
    // continuation byte is not refused but gets 2, 3 or 4 by the same bits. The result is never 0,
    // so a loop that adds it always advances.
    if ((lead & 0x20) == 0) {
        return 2;
    }
    return (lead & 0x10) == 0 ? 3 : 4;
}

// Sequence length of a valid lead byte; 0 for a continuation byte or 0xF8-0xFF.
int validLeadLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC0) {
        return 0;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    return lead < 0xF8 ? 4 : 0;
}

// Joins five bits of the lead with six of the next byte: C3 A9 gives 0xC0 | 0x29 = 0xE9. Both
// bytes must be there, so callers compare the length with what is left first.
Ucs4Char decodeTwo(const unsigned char* p)
{
    return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
}

// Four bits of the lead and six of each following byte: E2 82 AC gives 0x2000 | 0x80 | 0x2C =
// 0x20AC. All three bytes must be there.
Ucs4Char decodeThree(const unsigned char* p)
{
    return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
}

// The character of a four-byte sequence at p, whose bytes are all there;
// ReplacementChar where they do not form one.
Ucs4Char decodeFour(const unsigned char* p)
{
    // F0 9F 98 80 gives 0x1F000 | 0x600 = 0x1F600.
    const Ucs4Char ch = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    const bool continued = UnicodeUtil::isContinuation(p[1]) && UnicodeUtil::isContinuation(p[2]) &&
                           UnicodeUtil::isContinuation(p[3]);
    // The mask 0x07 drops bit 3 of the lead, so F8 would read like F0 without the test of p[0].
    // The lower bound refuses over-long forms and the upper one values beyond Unicode.
    return continued && p[0] < 0xF8 && ch >= 0x10000 && ch <= 0x10FFFF ? ch : UnicodeUtil::ReplacementChar;
}

// Decodes the character at p, never reading at or past end (p < end).
// A four-byte lead byte keeps its full length and a stray continuation byte
// is one replacement character, so callers that step with the result stay on
// character boundaries.
int decodeAt(Ucs4Char& ch, const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = *p;
    const long available = end - p;
    if (lead < 0x80) {
        ch = lead;
        return 1;
    }
    if (lead < 0xC0) {
        ch = UnicodeUtil::ReplacementChar;
        return 1;
    }
    if (lead >= 0xF0) {
        // All four bytes are needed before decodeFour may look at them. With fewer, the rest of
        // the text is taken as one replacement character, so the returned step never passes end.
        ch = available >= 4 ? decodeFour(p) : UnicodeUtil::ReplacementChar;
        return static_cast<int>(std::min(4L, available));
    }
    // Only leads C0-EF get this far, so the length is 2 or 3.
    const int size = lead < 0xE0 ? 2 : 3;
    if (available < size) {
        ch = UnicodeUtil::ReplacementChar;
        return static_cast<int>(available);
    }
    ch = size == 2 ? decodeTwo(p) : decodeThree(p);
    return size;
}

const unsigned char* bytes(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

// Both ends are inclusive. Ranges must not overlap, because isBreakable looks at a single
// candidate range for a character.
struct BreakRange {
    Ucs4Char first;
    Ucs4Char last;
    int kind;
};

// Opening brackets and quotes (1), and spaces and punctuation a line may end
// after (2), sorted by code point.
const BreakRange breakRanges[] = {
    {0x2001, 0x2006, 2}, {0x2008, 0x2017, 2}, {0x2018, 0x2018, 1}, {0x2019, 0x2019, 2},
    {0x201A, 0x201C, 1}, {0x201D, 0x201D, 2}, {0x201E, 0x201F, 1}, {0x2020, 0x2038, 2},
    {0x2039, 0x2039, 1}, {0x203A, 0x2044, 2}, {0x2045, 0x2045, 1}, {0x2046, 0x2046, 2},
    {0x207D, 0x207D, 1}, {0x207E, 0x207E, 2}, {0x208D, 0x208D, 1}, {0x208E, 0x208E, 2},
    {0x2329, 0x2329, 1}, {0x232A, 0x232A, 2}, {0x3001, 0x3003, 2}, {0x3008, 0x3008, 1},
    {0x3009, 0x3009, 2}, {0x300A, 0x300A, 1}, {0x300B, 0x300B, 2}, {0x300C, 0x300C, 1},
    {0x300D, 0x300D, 2}, {0x300E, 0x300E, 1}, {0x300F, 0x300F, 2}, {0x3010, 0x3010, 1},
    {0x3011, 0x3011, 2}, {0x3014, 0x3014, 1}, {0x3015, 0x3015, 2}, {0x3016, 0x3016, 1},
    {0x3017, 0x3017, 2}, {0x3018, 0x3018, 1}, {0x3019, 0x3019, 2}, {0x301A, 0x301A, 1},
    {0x301B, 0x301C, 2}, {0x301D, 0x301D, 1}, {0x301E, 0x301F, 2}, {0x3030, 0x3030, 2},
    {0x30FB, 0x30FB, 2}, {0xFD3E, 0xFD3E, 1}, {0xFD3F, 0xFD3F, 2}, {0xFE30, 0xFE34, 2},
    {0xFE35, 0xFE35, 1}, {0xFE36, 0xFE36, 2}, {0xFE37, 0xFE37, 1}, {0xFE38, 0xFE38, 2},
    {0xFE39, 0xFE39, 1}, {0xFE3A, 0xFE3A, 2}, {0xFE3B, 0xFE3B, 1}, {0xFE3C, 0xFE3C, 2},
    {0xFE3D, 0xFE3D, 1}, {0xFE3E, 0xFE3E, 2}, {0xFE3F, 0xFE3F, 1}, {0xFE40, 0xFE40, 2},
    {0xFE41, 0xFE41, 1}, {0xFE42, 0xFE42, 2}, {0xFE43, 0xFE43, 1}, {0xFE44, 0xFE44, 2},
    {0xFE49, 0xFE52, 2}, {0xFE54, 0xFE58, 2}, {0xFE59, 0xFE59, 1}, {0xFE5A, 0xFE5A, 2},
    {0xFE5B, 0xFE5B, 1}, {0xFE5C, 0xFE5C, 2}, {0xFE5D, 0xFE5D, 1}, {0xFE5E, 0xFE61, 2},
    {0xFE63, 0xFE63, 2}, {0xFE68, 0xFE68, 2}, {0xFE6A, 0xFE6B, 2}, {0xFF01, 0xFF03, 2},
    {0xFF05, 0xFF07, 2}, {0xFF08, 0xFF08, 1}, {0xFF09, 0xFF0A, 2}, {0xFF0C, 0xFF0F, 2},
    {0xFF1A, 0xFF1B, 2}, {0xFF1F, 0xFF20, 2}, {0xFF3B, 0xFF3B, 1}, {0xFF3C, 0xFF3D, 2},
    {0xFF3F, 0xFF3F, 2}, {0xFF5B, 0xFF5B, 1}, {0xFF5D, 0xFF5D, 2}, {0xFF61, 0xFF61, 2},
    {0xFF62, 0xFF62, 1}, {0xFF63, 0xFF65, 2}
};

} // namespace

// Picks the length and the allowed second byte from the lead, then checks the following bytes one
// by one. The length returned is at least 1 and at most left, so a caller that adds it moves on
// without passing the end.
UnicodeUtil::Utf8Sequence UnicodeUtil::wellFormedSequence(const unsigned char* bytes, std::size_t left)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        return {Utf8Sequence::Character, 1};
    }
    std::size_t length = 0;
    // The limits apply to the second byte only; they start as the full continuation range and are
    // narrowed for the leads E0, ED, F0 and F4.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {Utf8Sequence::IllFormed, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Tested before the byte is read. E2 82 with two bytes left is Cut with length 2, since a
        // third byte could still complete it.
        if (i >= left) {
            return {Utf8Sequence::Cut, i};
        }
        const unsigned char next = bytes[i];
        const bool inRange = i == 1 ? next >= low && next <= high : isContinuation(next);
        if (!inRange) {
            // The offending byte is not counted, as it may start a character of its own: E2 82 41
            // gives IllFormed with length 2, and 41 is read next. When the second byte is already
            // wrong the length is 1, so ED A0 80 makes three ill-formed parts.
            return {Utf8Sequence::IllFormed, i};
        }
    }
    return {Utf8Sequence::Character, length};
}

// For the bytes 61 C3 A9 E2 82 the result is one character and one ill-formed part, or no
// ill-formed part with cutAtEnd, when the caller expects the rest of E2 82 in later bytes.
UnicodeUtil::Utf8Tally UnicodeUtil::tallyUtf8(const char* text, std::size_t length, bool cutAtEnd)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    Utf8Tally counts;
    for (std::size_t at = 0; at < length;) {
        const Utf8Sequence step = wellFormedSequence(bytes + at, length - at);
        if (step.kind == Utf8Sequence::Character && step.length > 1) ++counts.characters;
        if (step.kind == Utf8Sequence::IllFormed || (step.kind == Utf8Sequence::Cut && !cutAtEnd)) ++counts.illFormed;
        // A cut sequence reaches the end of the bytes, so it finishes the loop.
        at += step.kind == Utf8Sequence::Cut ? length - at : step.length;
    }
    return counts;
}

bool UnicodeUtil::isUtf8String(const char* text, int length)
{
    if (length <= 0) {
        return true;
    }
    const unsigned char* p = bytes(text);
    const unsigned char* const end = p + length;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int size = validLeadLength(*p);
        // The length must be compared before the loop below reads the following bytes; a sequence
        // cut by the end makes the whole text invalid.
        if (size == 0 || end - p < size) {
            return false;
        }
        for (int i = 1; i < size; ++i) {
            if (!isContinuation(p[i])) {
                return false;
            }
        }
        p += size;
    }
    return true;
}

bool UnicodeUtil::isUtf8String(const std::string& text)
{
    return isUtf8String(text.data(), static_cast<int>(text.size()));
}

// Compacts the string in place: write never overtakes read, so bytes are only moved towards the
// front and none is overwritten before it was read. Sequences are kept by the same lead and
// continuation rules that isUtf8String checks.
void UnicodeUtil::cleanUtf8String(std::string& text)
{
    const std::size_t size = text.size();
    char* const data = &text[0];
    std::size_t read = 0;
    std::size_t write = 0;
    while (read < size) {
        const unsigned char lead = static_cast<unsigned char>(data[read]);
        if (lead < 0x80) {
            data[write++] = data[read++];
            continue;
        }
        const std::size_t needed = static_cast<std::size_t>(validLeadLength(lead));
        // A stray continuation byte or F8-FF cannot start anything, so just this byte is dropped.
        if (needed == 0) {
            ++read;
            continue;
        }
        // Counts the lead and the continuation bytes that really follow it, stopping at the end of
        // the text. For E2 82 41, got ends at 2 of 3: two bytes are dropped and 41 is kept on the
        // next round.
        std::size_t got = 1;
        while (got < needed && read + got < size
               && isContinuation(static_cast<unsigned char>(data[read + got]))) {
            ++got;
        }
        if (got == needed) {
            for (std::size_t i = 0; i < needed; ++i) {
                data[write++] = data[read++];
            }
        } else {
            // Drop the unfinished sequence; the byte that cut it short is
            // looked at again as a lead.
            read += got;
        }
    }
    text.resize(write);
}

int UnicodeUtil::utf8Length(const char* text, int length)
{
    const unsigned char* p = bytes(text);
    int count = 0;
    // The step reads p[i] while i is still below length. A last sequence that is cut short counts
    // as one character, and a length of 0 or less gives 0.
    for (int i = 0; i < length; i += stepLength(p[i])) {
        ++count;
    }
    return count;
}

int UnicodeUtil::utf8Length(const std::string& text)
{
    return utf8Length(text.data(), static_cast<int>(text.size()));
}

// Walks charCount steps or until the bytes run out: for 61 E2 82 AC 62 and a charCount of 2,
// covered goes from 0 to 1 to 4.
int UnicodeUtil::length(const char* text, int length, int charCount)
{
    const unsigned char* p = bytes(text);
    int covered = 0;
    for (int n = 0; n < charCount && covered < length; ++n) {
        covered += stepLength(p[covered]);
    }
    // The last step may overshoot when its sequence is cut: E2 82 steps to 3 but only 2 bytes
    // exist. The inner max turns a negative length into 0.
    return std::min(covered, std::max(length, 0));
}

int UnicodeUtil::length(const std::string& text, int charCount)
{
    return length(text.data(), static_cast<int>(text.size()), charCount);
}

void UnicodeUtil::utf8ToUcs4(Ucs4String& to, const char* from, int length, int expectedCount)
{
    to.clear();
    if (length <= 0) {
        return;
    }
    // The count only sizes the reservation, so a wrong one changes no output. utf8Length steps as
    // the loop below does, one value per step, so its count is exact.
    if (expectedCount < 0) {
        expectedCount = utf8Length(from, length);
    }
    // Never more characters than bytes, whatever the caller expected.
    to.reserve(static_cast<std::size_t>(std::min(expectedCount, length)));
    const unsigned char* p = bytes(from);
    const unsigned char* const end = p + length;
    while (p < end) {
        const int size = stepLength(*p);
        // A cut sequence at the end becomes a single replacement value, and nothing is left to
        // decode after it.
        if (end - p < size) {
            to.push_back(ReplacementChar);
            return;
        }
        switch (size) {
        case 1:
            to.push_back(*p);
            break;
        case 2:
            to.push_back(decodeTwo(p));
            break;
        case 3:
            to.push_back(decodeThree(p));
            break;
        default:
            to.push_back(decodeFour(p));
            break;
        }
        p += size;
    }
}

void UnicodeUtil::utf8ToUcs4(Ucs4String& to, const std::string& from, int expectedCount)
{
    utf8ToUcs4(to, from.data(), static_cast<int>(from.size()), expectedCount);
}

void UnicodeUtil::utf8ToUtf16(Utf16String& to, const char* from, int length)
{
    to.clear();
    if (length <= 0) {
        return;
    }
    // No more units than bytes (a four-byte character takes two): written in
    // place, cut to size after.
    to.resize(static_cast<std::size_t>(length));
    Utf16Unit* out = to.data();
    const unsigned char* p = bytes(from);
    const unsigned char* const end = p + length;
    while (p < end) {
        Ucs4Char ch = 0;
        // decodeAt returns at least 1 and never steps past end, so p lands exactly on end.
        p += decodeAt(ch, p, end);
        // Only a complete four-byte sequence decodes this high, which pays for the two units
        // written. For 0x1F600 the offset is 0xF600: its upper bits 0x3D give D83D and its lower
        // ten bits 0x200 give DE00.
        if (ch >= 0x10000) {
            *out++ = static_cast<Utf16Unit>(0xD800 + ((ch - 0x10000) >> 10));
            *out++ = static_cast<Utf16Unit>(0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            *out++ = static_cast<Utf16Unit>(ch);
        }
    }
    to.resize(static_cast<std::size_t>(out - to.data()));
}

void UnicodeUtil::utf8ToUtf16(Utf16String& to, const std::string& from)
{
    utf8ToUtf16(to, from.data(), static_cast<int>(from.size()));
}

int UnicodeUtil::utf16Units(const char* text, int length)
{
    // Fewer than four bytes cannot hold a character past U+FFFF. An ill-formed sequence of four
    // decodes to ReplacementChar and so counts as one unit too.
    if (length < 4) {
        return 1;
    }
    Ucs4Char ch = 0;
    decodeAt(ch, bytes(text), bytes(text) + length);
    return ch > 0xFFFF ? 2 : 1;
}

int UnicodeUtil::firstChar(Ucs4Char& ch, const char* text, int length)
{
    if (length <= 0) {
        ch = 0;
        return 0;
    }
    return decodeAt(ch, bytes(text), bytes(text) + length);
}

int UnicodeUtil::firstChar(Ucs4Char& ch, const std::string& text)
{
    return firstChar(ch, text.data(), static_cast<int>(text.size()));
}

// Steps back over continuation bytes to a lead, then decodes forwards from there. For 61 E2 82 AC
// it passes AC and 82, stops at E2 and returns 3.
int UnicodeUtil::lastChar(Ucs4Char& ch, const char* begin, const char* end)
{
    if (begin == nullptr || end <= begin) {
        ch = 0;
        return 0;
    }
    // A lead byte lies at most three bytes before the last one; a longer run
    // of continuation bytes is malformed and is not followed further back.
    const unsigned char* lead = bytes(end) - 1;
    const unsigned char* const limit = std::max(bytes(begin), bytes(end) - 4);
    while (lead > limit && isContinuation(*lead)) {
        --lead;
    }
    decodeAt(ch, lead, bytes(end));
    // The distance to the end is returned, not the length decodeAt used, so bytes trailing the
    // character are included: 41 80 gives 'A' and 2.
    return static_cast<int>(bytes(end) - lead);
}

int UnicodeUtil::lastChar(Ucs4Char& ch, const std::string& text)
{
    return lastChar(ch, text.data(), text.data() + text.size());
}

int UnicodeUtil::ucs4ToUtf8(char* to, Ucs4Char ch)
{
    if (ch < 0x80) {
        to[0] = static_cast<char>(ch);
        return 1;
    }
    if (ch < 0x800) {
        to[0] = static_cast<char>(0xC0 | (ch >> 6));
        to[1] = static_cast<char>(0x80 | (ch & 0x3F));
        return 2;
    }
    // Handled before the three-byte form, so that whatever is above 0xFFFF further down is out of
    // range and can be replaced.
    if (ch >= 0x10000 && ch <= 0x10FFFF) {
        to[0] = static_cast<char>(0xF0 | (ch >> 18));
        to[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        to[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        to[3] = static_cast<char>(0x80 | (ch & 0x3F));
        return 4;
    }
    // Keep the output valid UTF-8.
    if (ch > 0xFFFF || isHighSurrogate(ch) || isLowSurrogate(ch)) {
        ch = ReplacementChar;
    }
    // 0x20AC is split into 0x2, 0x02 and 0x2C and written as E2 82 AC. No terminating zero is
    // added, so callers must use the returned length.
    to[0] = static_cast<char>(0xE0 | (ch >> 12));
    to[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    to[2] = static_cast<char>(0x80 | (ch & 0x3F));
    return 3;
}

void UnicodeUtil::ucs4ToUtf8(std::string& to, const Ucs4String& from, int reserveHint)
{
    to.clear();
    if (reserveHint > 0) {
        to.reserve(static_cast<std::size_t>(reserveHint));
    }
    char buffer[4];
    for (const Ucs4Char ch : from) {
        to.append(buffer, static_cast<std::size_t>(ucs4ToUtf8(buffer, ch)));
    }
}

void UnicodeUtil::utf16ToUtf8(std::string& to, const Utf16String& from)
{
    to.clear();
    char buffer[4];
    for (std::size_t i = 0; i < from.size(); ++i) {
        Ucs4Char ch = from[i];
        // The index is checked before the next unit is read. A pair is merged and its second unit
        // skipped by ++i: D83D DE00 becomes 0x1F600. A lone half is passed on unchanged and
        // replaced by ucs4ToUtf8.
        if (isHighSurrogate(ch) && i + 1 < from.size() && isLowSurrogate(from[i + 1])) {
            ch = fromSurrogates(ch, from[++i]);
        }
        to.append(buffer, static_cast<std::size_t>(ucs4ToUtf8(buffer, ch)));
    }
}

bool UnicodeUtil::isSpace(Ucs4Char ch)
{
    if (ch <= 0x20) {
        return ch == 0x20 || (ch >= 0x09 && ch <= 0x0D);
    }
    // This also answers for the no-break space U+00A0, which is not a space here, so utf8Trim
    // leaves it in place.
    if (ch < 0x1680) {
        return false;
    }
    return ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200B) || ch == 0x2028 || ch == 0x2029
           || ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

int UnicodeUtil::isBreakable(Ucs4Char ch)
{
    // Besides being quick for ASCII, this guarantees that upper_bound returns something after the
    // first range, so that stepping back below stays inside the table.
    if (ch < breakRanges[0].first) {
        return 0;
    }
    const BreakRange* const end = std::end(breakRanges);
    // Finds the first range that starts after ch; the one before it is the only range that can
    // hold ch. For 0x2007 that is 0x2001-0x2006, which ends too early, so the answer is 0.
    const BreakRange* range = std::upper_bound(
        std::begin(breakRanges), end, ch,
        [](Ucs4Char value, const BreakRange& r) { return value < r.first; });
    --range;
    return ch <= range->last ? range->kind : 0;
}

std::string UnicodeUtil::toLower(const std::string& text)
{
    std::string lowered(text);
    StringService::asciiToLowerInline(lowered);
    return lowered;
}

std::string UnicodeUtil::toUpper(const std::string& text)
{
    std::string raised(text);
    // Bytes of multi-byte characters lie outside 'a' to 'z' whether char is signed or not, so they
    // pass unchanged.
    for (char& c : raised) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - ('a' - 'A'));
        }
    }
    return raised;
}

// Finds both ends first and erases afterwards, since data points into the string being changed.
// Text of nothing but spaces moves start to size, skips the backward scan and ends up empty.
void UnicodeUtil::utf8Trim(std::string& text)
{
    const unsigned char* const data = bytes(text.data());
    const std::size_t size = text.size();
    std::size_t start = 0;
    Ucs4Char ch = 0;
    while (start < size) {
        const int step = decodeAt(ch, data + start, data + size);
        if (!isSpace(ch)) {
            break;
        }
        start += static_cast<std::size_t>(step);
    }
    std::size_t end = size;
    while (end > start) {
        // Searching from start, not from the beginning of the text, keeps the backward scan out of
        // the part already given up.
        const int step = lastChar(ch, text.data() + start, text.data() + end);
        if (!isSpace(ch)) {
            break;
        }
        end -= static_cast<std::size_t>(step);
    }
    // The tail goes first, because erasing the front would shift the offset end. With two spaces,
    // "a b" and one space, start is 2 and end is 5.
    text.erase(end);
    text.erase(0, start);
}

bool UnicodeUtil::isWordLetter(const std::string& text)
{
    Ucs4Char c = 0;
    // The first character must take up the whole text: C3 A9 decodes with length 2 of 2 and is
    // judged, while "ab" gives 1 of 2 and is refused.
    if (text.empty() || firstChar(c, text) != static_cast<int>(text.size())) {
        return false;
    }
    return isWordLetter(c);
}

bool UnicodeUtil::isWordLetter(Ucs4Char c)
{
    if (c < 0x80) {
        // An apostrophe and digits belong to the word they stand in ("don't", "sda3").
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'';
    }
    // The joiners join (or keep apart) the letters of one word.
    if (c == 0x2019 || c == 0x2BC || c == 0x200C || c == 0x200D) {
        // U+2019, U+200C and U+200D also lie in breakRanges with kind 2, so a character can be
        // both a word letter and breakable; a caller that asks both questions has to choose which
        // answer comes first.
        return true;
    }
    // Latin-1 letters (not the signs of multiplication and division), Latin
    // Extended, IPA, combining marks, Greek (not its question mark and ano
    // teleia), Cyrillic (not its thousands sign), Armenian, Hebrew (not its
    // maqaf, paseq, sof pasuq, nun hafukha, geresh and gershayim), Arabic
    // with its digits, supplement and presentation forms (not its comma,
    // semicolon, question mark, percent, decimal and thousands signs, star
    // and full stop).
    return (c >= 0xC0 && c <= 0x2AF && c != 0xD7 && c != 0xF7) || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x370 && c <= 0x3FF && c != 0x37E && c != 0x387 && c != 0x375) ||
           (c >= 0x400 && c <= 0x52F && c != 0x482) || (c >= 0x531 && c <= 0x587 && (c <= 0x556 || c >= 0x561)) ||
           (c >= 0x591 && c <= 0x5F2 && c != 0x5BE && c != 0x5C0 && c != 0x5C3 && c != 0x5C6) ||
           (c >= 0x610 && c <= 0x6FF && c != 0x61B && c != 0x61F && !(c >= 0x66A && c <= 0x66D) && c != 0x6D4 &&
            c != 0x6DD && c != 0x6DE && c != 0x6E9) ||
           (c >= 0x750 && c <= 0x77F) || (c >= 0x8A0 && c <= 0x8FF && c != 0x8E2) || (c >= 0xFB1D && c <= 0xFB4F) ||
           (c >= 0xFB50 && c <= 0xFDFF && c != 0xFD3E && c != 0xFD3F) || (c >= 0xFE70 && c <= 0xFEFC);
}
