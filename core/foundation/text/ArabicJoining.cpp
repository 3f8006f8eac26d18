/*
 * Finds which presentation form stands for an Arabic letter between its neighbours, so that a word
 * can be measured letter by letter. measuredAt is the entry for UTF-8 text: it rules out
 * characters that need no joining, looks past marks for the letter on each side, and hands all
 * three to measuredAs. That asks typeOf whether each side connects and turns the answer into an
 * offset from the letter's isolated form. Joining types and forms come from constant tables,
 * flattened at compile time into one array for U+0600 to U+06FF.
 */
#include "core/foundation/text/ArabicJoining.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using Ucs4Char = UnicodeUtil::Ucs4Char;

// The values are offsets: measuredAs adds them to a letter's isolated form and compares them with
// its form count, so their order must match the order of the forms in Unicode.
enum Form { Isolated = 0, Final = 1, Initial = 2, Medial = 3 };

// Ranges of one joining type within the Arabic blocks; the rest is non-joining.
struct Range {
    // Both ends are included.
    Ucs4Char first;
    Ucs4Char last;
    ArabicJoining::Type type;
};
constexpr ArabicJoining::Type R = ArabicJoining::RightJoining;
constexpr ArabicJoining::Type D = ArabicJoining::DualJoining;
constexpr ArabicJoining::Type T = ArabicJoining::Transparent;
// Must stay in ascending order without overlaps, as typeOf searches it by each range's first
// character.
constexpr Range Ranges[] = {
    {0x0610, 0x061A, T}, {0x061C, 0x061C, T}, {0x0620, 0x0620, D}, {0x0622, 0x0625, R}, {0x0626, 0x0626, D},
    {0x0627, 0x0627, R}, {0x0628, 0x0628, D}, {0x0629, 0x0629, R}, {0x062A, 0x062E, D}, {0x062F, 0x0632, R},
    {0x0633, 0x063F, D}, {0x0640, 0x0640, ArabicJoining::JoinCausing}, {0x0641, 0x0647, D}, {0x0648, 0x0648, R},
    {0x0649, 0x064A, D}, {0x064B, 0x065F, T}, {0x066E, 0x066F, D}, {0x0670, 0x0670, T}, {0x0671, 0x0673, R},
    {0x0675, 0x0677, R}, {0x0678, 0x0687, D}, {0x0688, 0x0699, R}, {0x069A, 0x06BF, D}, {0x06C0, 0x06C0, R},
    {0x06C1, 0x06C2, D}, {0x06C3, 0x06CB, R}, {0x06CC, 0x06CC, D}, {0x06CD, 0x06CD, R}, {0x06CE, 0x06CE, D},
    {0x06CF, 0x06CF, R}, {0x06D0, 0x06D1, D}, {0x06D2, 0x06D3, R}, {0x06D5, 0x06D5, R}, {0x06D6, 0x06DC, T},
    {0x06DF, 0x06E4, T}, {0x06E7, 0x06E8, T}, {0x06EA, 0x06ED, T}, {0x06EE, 0x06EF, R}, {0x06FA, 0x06FC, D},
    {0x06FF, 0x06FF, D}, {0x0750, 0x0758, D}, {0x0759, 0x075B, R}, {0x075C, 0x076A, D}, {0x076B, 0x076C, R},
    {0x076D, 0x0770, D}, {0x0771, 0x0771, R}, {0x0772, 0x0772, D}, {0x0773, 0x0774, R}, {0x0775, 0x0777, D},
    {0x0778, 0x0779, R}, {0x077A, 0x077F, D}, {0x08A0, 0x08A9, D}, {0x08AA, 0x08AC, R}, {0x08AE, 0x08AE, R},
    {0x08AF, 0x08B0, D}, {0x08B1, 0x08B2, R}, {0x08B3, 0x08B8, D}, {0x08B9, 0x08B9, R}, {0x08BA, 0x08C8, D},
    {0x08CA, 0x08E1, T}, {0x08E3, 0x08FF, T},
};

// The letters with presentation forms: the first of the forms (isolated),
// then final, and for a dual-joining letter initial and medial.
struct Forms {
    // Must lie in U+0600 to U+06FF, because arabicBlock uses it as an index.
    Ucs4Char letter;
    Ucs4Char isolated;
    // 2 for isolated and final only, 4 when initial and medial follow.
    int count;
};
constexpr Forms FormsOf[] = {
    // Forms-B, in the order of the letters (U+0622 to U+064A, no tatweel).
    {0x0622, 0xFE81, 2}, {0x0623, 0xFE83, 2}, {0x0624, 0xFE85, 2}, {0x0625, 0xFE87, 2}, {0x0626, 0xFE89, 4},
    {0x0627, 0xFE8D, 2}, {0x0628, 0xFE8F, 4}, {0x0629, 0xFE93, 2}, {0x062A, 0xFE95, 4}, {0x062B, 0xFE99, 4},
    {0x062C, 0xFE9D, 4}, {0x062D, 0xFEA1, 4}, {0x062E, 0xFEA5, 4}, {0x062F, 0xFEA9, 2}, {0x0630, 0xFEAB, 2},
    {0x0631, 0xFEAD, 2}, {0x0632, 0xFEAF, 2}, {0x0633, 0xFEB1, 4}, {0x0634, 0xFEB5, 4}, {0x0635, 0xFEB9, 4},
    {0x0636, 0xFEBD, 4}, {0x0637, 0xFEC1, 4}, {0x0638, 0xFEC5, 4}, {0x0639, 0xFEC9, 4}, {0x063A, 0xFECD, 4},
    {0x0641, 0xFED1, 4}, {0x0642, 0xFED5, 4}, {0x0643, 0xFED9, 4}, {0x0644, 0xFEDD, 4}, {0x0645, 0xFEE1, 4},
    {0x0646, 0xFEE5, 4}, {0x0647, 0xFEE9, 4}, {0x0648, 0xFEED, 2}, {0x0649, 0xFEEF, 2}, {0x064A, 0xFEF1, 4},
    // Forms-A: the letters of Persian, Urdu and their neighbours.
    {0x0671, 0xFB50, 2}, {0x0679, 0xFB66, 4}, {0x067A, 0xFB5E, 4}, {0x067B, 0xFB52, 4}, {0x067E, 0xFB56, 4},
    {0x067F, 0xFB62, 4}, {0x0680, 0xFB5A, 4}, {0x0683, 0xFB76, 4}, {0x0684, 0xFB72, 4}, {0x0686, 0xFB7A, 4},
    {0x0687, 0xFB7E, 4}, {0x0688, 0xFB88, 2}, {0x068C, 0xFB84, 2}, {0x068D, 0xFB82, 2}, {0x068E, 0xFB86, 2},
    {0x0691, 0xFB8C, 2}, {0x0698, 0xFB8A, 2}, {0x06A4, 0xFB6A, 4}, {0x06A6, 0xFB6E, 4}, {0x06A9, 0xFB8E, 4},
    {0x06AD, 0xFBD3, 4}, {0x06AF, 0xFB92, 4}, {0x06B1, 0xFB9A, 4}, {0x06B3, 0xFB96, 4}, {0x06BA, 0xFB9E, 2},
    {0x06BB, 0xFBA0, 4}, {0x06BE, 0xFBAA, 4}, {0x06C0, 0xFBA4, 2}, {0x06C1, 0xFBA6, 4}, {0x06C5, 0xFBE0, 2},
    {0x06C6, 0xFBD9, 2}, {0x06C7, 0xFBD7, 2}, {0x06C8, 0xFBDB, 2}, {0x06C9, 0xFBE2, 2}, {0x06CB, 0xFBDE, 2},
    {0x06CC, 0xFBFC, 4}, {0x06D0, 0xFBE4, 4}, {0x06D2, 0xFBAE, 2}, {0x06D3, 0xFBB0, 2},
};

// The Arabic block (U+0600 to U+06FF), where every letter with forms is:
// each character's type and forms, looked up at once.
struct InBlock {
    ArabicJoining::Type type = ArabicJoining::NonJoining;
    Ucs4Char isolated = 0;
    // 0 means no forms, which makes measuredAs return the letter itself even when isolated.
    int count = 0;
};
constexpr std::array<InBlock, 0x100> arabicBlock()
{
    std::array<InBlock, 0x100> block{};
    for (const Range& range : Ranges) {
        // Ranges also reaches past this block; the second bound keeps those entries from indexing
        // beyond the array.
        for (Ucs4Char c = range.first; c <= range.last && c < 0x0700; ++c) {
            block[c - 0x0600].type = range.type;
        }
    }
    for (const Forms& forms : FormsOf) {
        block[forms.letter - 0x0600].isolated = forms.isolated;
        block[forms.letter - 0x0600].count = forms.count;
    }
    return block;
}
constexpr std::array<InBlock, 0x100> ArabicBlock = arabicBlock();

// Lam's ligatures with the alefs (madda, hamza above, hamza below, plain):
// isolated, then final one after.
constexpr Ucs4Char Lam = 0x0644;
// Gives 0 for every other character, so callers also use it to test whether an alef forms a
// ligature with lam.
Ucs4Char lamAlef(Ucs4Char alef)
{
    switch (alef) {
    case 0x0622:
        return 0xFEF5;
    case 0x0623:
        return 0xFEF7;
    case 0x0625:
        return 0xFEF9;
    case 0x0627:
        return 0xFEFB;
    default:
        return 0;
    }
}

// Whether a letter of this type joins the one after it, and the one before it.
bool joinsOnward(ArabicJoining::Type type)
{
    // A right-joining letter is left out: after an alef the next letter starts unjoined.
    return type == ArabicJoining::DualJoining || type == ArabicJoining::JoinCausing;
}
bool joinsBack(ArabicJoining::Type type)
{
    return type == ArabicJoining::DualJoining || type == ArabicJoining::RightJoining ||
           type == ArabicJoining::JoinCausing;
}

}  // namespace

ArabicJoining::Type ArabicJoining::typeOf(Ucs4Char c)
{
    // The three early answers cover most text without a search; the Arabic block is a plain array
    // lookup.
    if (c < 0x0600) {
        return NonJoining;
    }
    if (c < 0x0700) {
        return ArabicBlock[c - 0x0600].type;
    }
    // The zero width joiner lies outside the table and needs its own answer.
    if (c == 0x200D) {
        return JoinCausing;
    }
    // Finds the first range that starts after c, so only the one before it can hold c. U+0760
    // lands on 0x076B and steps back to 0x075C-0x076A, dual-joining; U+08C9 steps back to a range
    // ending at 0x08C8 and is non-joining.
    const Range* range = std::upper_bound(std::begin(Ranges), std::end(Ranges), c,
                                          [](Ucs4Char v, const Range& r) { return v < r.first; });
    if (range == std::begin(Ranges)) {
        return NonJoining;
    }
    --range;
    return c <= range->last ? range->type : NonJoining;
}

Ucs4Char ArabicJoining::measuredAs(Ucs4Char before, Ucs4Char c, Ucs4Char after)
{
    const Type type = typeOf(c);
    // An alef after lam is tested before anything else because the lam has already been measured
    // as the whole ligature; giving the alef a width too would count it twice.
    if (type == Transparent || (before == Lam && lamAlef(c) != 0)) {
        return 0;
    }
    if (type != DualJoining && type != RightJoining) {
        return c;
    }
    // A neighbour of 0 has type NonJoining, so a letter at the edge of the text is unjoined on
    // that side.
    const bool joinedBefore = joinsOnward(typeOf(before));
    // The ligature replaces the lam's own form. Beh, lam, alef gives 0xFEFB + 1 = 0xFEFC for the
    // lam, as the beh joins it.
    if (c == Lam && lamAlef(after) != 0) {
        return lamAlef(after) + (joinedBefore ? 1 : 0);
    }
    // Seen between beh and alef is joined on both sides: Medial, so 0xFEB1 + 3 = 0xFEB4.
    const bool joinedAfter = type == DualJoining && joinsBack(typeOf(after));
    const Form form = joinedBefore ? (joinedAfter ? Medial : Final) : (joinedAfter ? Initial : Isolated);
    // The table gives this letter a count of 2, so without this case its initial and medial forms
    // would fall through to the bare letter below.
    if (c == 0x0649 && form >= Initial) {
        // Alef maksura's joining forms stand apart from its others.
        return form == Initial ? 0xFBE8 : 0xFBE9;
    }
    // The range test must come first, as it guards the index. The count test catches letters
    // without forms and dual-joining ones listed with only two, such as U+06BA.
    if (c >= 0x0700 || form >= ArabicBlock[c - 0x0600].count) {
        return c;
    }
    return ArabicBlock[c - 0x0600].isolated + form;
}

namespace {

// Whether the two bytes at p are a well-formed two-byte character (Arabic's
// letters and marks are): decoded here, as every letter asks for its
// neighbours.
bool twoByte(const char* p)
{
    // Leads 0xC0 and 0xC1 are excluded, as they could only begin overlong encodings.
    const auto lead = static_cast<unsigned char>(p[0]);
    return lead >= 0xC2 && lead < 0xE0 && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80;
}
Ucs4Char decodeTwoByte(const char* p)
{
    // The bytes D8 A8 give 0x18 << 6 | 0x28 = 0x0628. Call only after twoByte has accepted them.
    return (static_cast<Ucs4Char>(p[0] & 0x1F) << 6) | static_cast<Ucs4Char>(p[1] & 0x3F);
}

}  // namespace

Ucs4Char ArabicJoining::letterBefore(std::string_view text, std::size_t position)
{
    const char* begin = text.data();
    const char* end = begin + std::min(position, text.size());
    // The bound lets the loop read one character more than MostMarks, so a letter behind exactly
    // 32 marks is still found.
    for (int marks = 0; end > begin && marks <= MostMarks; ++marks) {
        Ucs4Char c = 0;
        if (end - begin >= 2 && twoByte(end - 2)) {
            c = decodeTwoByte(end - 2);
            end -= 2;
        } else {
            end -= UnicodeUtil::lastChar(c, begin, end);
        }
        // A space or other non-joining character ends the search as well and is returned itself.
        // That differs from 0, which lets measuredAt use the letter its caller supplied.
        if (typeOf(c) != Transparent) {
            return c;
        }
    }
    return 0;
}

Ucs4Char ArabicJoining::letterAfter(std::string_view text, std::size_t position)
{
    // A position at or past the end skips the loop and gives 0, so the subtractions inside cannot
    // wrap.
    for (int marks = 0; position < text.size() && marks <= MostMarks; ++marks) {
        Ucs4Char c = 0;
        if (text.size() - position >= 2 && twoByte(text.data() + position)) {
            c = decodeTwoByte(text.data() + position);
            position += 2;
        } else {
            position += static_cast<std::size_t>(
                UnicodeUtil::firstChar(c, text.data() + position, static_cast<int>(text.size() - position)));
        }
        if (typeOf(c) != Transparent) {
            return c;
        }
    }
    return 0;
}

Ucs4Char ArabicJoining::measuredAt(std::string_view text, std::size_t position, std::size_t length, Ucs4Char before,
                                   Ucs4Char after)
{
    Ucs4Char c = 0;
    // The order matters: the bounds are checked before the lead byte is read, and the lead byte
    // spares most other scripts the decoding. Unchanged is kept apart from 0, which means the
    // character takes no room.
    if (length == 0 || position + length > text.size() ||
        !mayJoin(static_cast<unsigned char>(text[position])) ||
        UnicodeUtil::firstChar(c, text.data() + position, static_cast<int>(length)) == 0 ||
        typeOf(c) == NonJoining) {
        return Unchanged;
    }
    const Ucs4Char found = letterBefore(text, position);
    const Ucs4Char next = letterAfter(text, position + length);
    // The caller's letters count only where the search found none. A text holding just lam with
    // after = alef gives 0xFEFB, and the following text's alef with before = lam gives 0, so a
    // word split between texts measures as one.
    return measuredAs(found != 0 ? found : before, c, next != 0 ? next : after);
}
