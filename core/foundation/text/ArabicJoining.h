#pragma once

#include "core/foundation/text/UnicodeUtil.h"

#include <string_view>

// How the letters of the Arabic script join their neighbours, and the form
// each is drawn in: a word's letters are measured one at a time, each as the
// shaper draws it within the word (isolated, final, initial or medial), so
// that the word's room matches its shaped width.
class ArabicJoining {
public:
    enum Type {
        NonJoining,    // joins neither side: spaces, digits, punctuation, other scripts, ZWNJ
        RightJoining,  // joins the letter before it only (alef, dal, reh, waw ...)
        DualJoining,   // joins both sides (beh, seen, lam ...)
        JoinCausing,   // tatweel and ZWJ: join both sides without a form of their own
        Transparent    // marks: skipped when finding a letter's neighbours
    };

    static Type typeOf(UnicodeUtil::Ucs4Char c);
    // False where the lead byte of a UTF-8 character rules out every character
    // that joins or is transparent here: a test before decoding it.
    static bool mayJoin(unsigned char lead) { return (lead >= 0xD8 && lead <= 0xDD) || lead == 0xE0 || lead == 0xE2; }

    // The character measured for c, between the nearest characters around it
    // in reading order that are not transparent (0 for none): its
    // presentation form there, or c itself where it has none; 0 where the
    // shaped word gives it no room (a mark; an alef after lam, which the lam's
    // ligature holds).
    static UnicodeUtil::Ucs4Char measuredAs(UnicodeUtil::Ucs4Char before, UnicodeUtil::Ucs4Char c,
                                            UnicodeUtil::Ucs4Char after);

    // Marks looked past for a letter's neighbour: a word puts a few between
    // two letters, and a run of marks without end must not make every mark
    // in it look through the run.
    static constexpr int MostMarks = 32;
    // The nearest character that is not transparent in the UTF-8 text before
    // byte position, or after position on, within MostMarks marks; 0 when the
    // text's edge or more marks come first.
    static UnicodeUtil::Ucs4Char letterBefore(std::string_view text, std::size_t position);
    static UnicodeUtil::Ucs4Char letterAfter(std::string_view text, std::size_t position);

    // measuredAs for the character of length bytes at position in the UTF-8
    // text, its neighbours found there (past the text's edges: before and
    // after, the letters of the texts around it); Unchanged for a character
    // that neither joins nor is transparent, measured as it is.
    static constexpr UnicodeUtil::Ucs4Char Unchanged = 0xFFFFFFFF;
    static UnicodeUtil::Ucs4Char measuredAt(std::string_view text, std::size_t position, std::size_t length,
                                            UnicodeUtil::Ucs4Char before = 0, UnicodeUtil::Ucs4Char after = 0);
};
