#pragma once

#include "core/foundation/text/UnicodeUtil.h"

#include <string>

// Whether a character is laid out as a wide cell (a fixed cell of the font
// size with the word space after it, between which a line may break) or as a
// narrow character measured by the font. The core's rows and the engine's
// lines both ask here, so they agree on every width.
//
// Wide are the characters of East Asian width W or F (CJK ideographs, kana,
// Hangul, full-width forms and CJK punctuation). Punctuation and symbols of
// ambiguous width (curly quotes and apostrophes, dashes, the ellipsis,
// arrows ...) take the width of the script around them: wide after wide
// text, narrow after Latin, Cyrillic or other narrow text. Before a
// paragraph's first text of either kind they follow the text's language
// (wide in Chinese, Japanese and Korean), and in a text of no known language
// the first text of either kind after them. Every other character, all of
// one or two UTF-8 bytes among them, is narrow.
class CharWidthClass {
public:
    enum Width { Narrow, Wide, Ambiguous };

    // The text an ambiguous character follows: the nearest character before
    // it that is neither a space, a line end nor of ambiguous width, within
    // Reach characters of the same paragraph (or table cell).
    enum Strong : unsigned char { NoText, NarrowText, WideText };
    struct Context {
        Strong strong = NoText;
        int since = 0;  // characters after it
    };
    static constexpr int Reach = 32;

    static Width eastAsianWidth(UnicodeUtil::Ucs4Char c);
    // Whether the text is one character of ambiguous width.
    static bool isAmbiguousMark(const std::string& utf8);
    static bool isCjkLanguage(const std::string& language);

    // Whether c is a wide cell after the context, in a text of the language.
    // For an ambiguous character with no text before it in a text of no
    // language, strongAfter tells the first text after it (NoText: none).
    static bool isWide(UnicodeUtil::Ucs4Char c, const Context& before, const std::string& language,
                       Strong strongAfter = NoText);
    // The context after c.
    static Context after(const Context& before, UnicodeUtil::Ucs4Char c);
    // What c is as a text an ambiguous character may follow: NoText for a
    // space, a line end or an ambiguous character.
    static Strong strongOf(UnicodeUtil::Ucs4Char c);
    // Whether an ambiguous character in this context and language needs to
    // know the text after it.
    static bool needsTextAfter(const Context& before, const std::string& language)
    {
        return before.strong == NoText && language.empty();
    }
};
