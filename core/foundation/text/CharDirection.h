#pragma once

#include "core/foundation/text/UnicodeUtil.h"

// The direction a character reads in, as the Unicode bidirectional algorithm
// classes it, in a simplified form: letters of the right-to-left scripts,
// other letters, digits and the rest.
class CharDirection {
public:
    enum Kind { Left, Right, Number, Neutral };

    // Hebrew, Arabic and the other right-to-left scripts are Right; European
    // and Arabic digits Number; spaces, punctuation and symbols Neutral.
    static Kind kindOf(UnicodeUtil::Ucs4Char c);
    // A letter or mark of a right-to-left script, or a joiner, drawn with its
    // neighbours as one shaped word (Arabic letters join, Hebrew points sit
    // on their letters); not their digits or punctuation.
    static bool shapedWithNeighbours(UnicodeUtil::Ucs4Char c);
    // False where the lead byte of a UTF-8 character rules out every
    // right-to-left script and the joiners (U+200C, U+200D): a test before
    // decoding it.
    static bool mayBeRightToLeft(unsigned char lead)
    {
        return (lead >= 0xD6 && lead <= 0xE0) || lead == 0xE2 || lead == 0xEF || lead == 0xF0;
    }
    // The character shown for c at a right-to-left level: the other one of a
    // pair of brackets, else c.
    static UnicodeUtil::Ucs4Char mirrored(UnicodeUtil::Ucs4Char c);
};
