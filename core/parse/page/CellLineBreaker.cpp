#include "core/parse/page/CellLineBreaker.h"

#include "core/foundation/text/CharWidthClass.h"
#include "core/foundation/text/Hyphenation.h"
#include "core/foundation/text/UnicodeUtil.h"

#include <algorithm>

CellLineBreaker::CellLineBreaker(const std::vector<std::string>& head, const std::vector<std::string>& tail)
    : head(head), tail(tail)
{
}

bool CellLineBreaker::isHead(const std::string& c) const
{
    return std::find(head.begin(), head.end(), c) != head.end();
}

bool CellLineBreaker::isWideText(const std::string& c)
{
    UnicodeUtil::Ucs4Char code = 0;
    UnicodeUtil::firstChar(code, c);
    return CharWidthClass::eastAsianWidth(code) == CharWidthClass::Wide;
}

bool CellLineBreaker::isTail(const std::string& c) const
{
    return std::find(tail.begin(), tail.end(), c) != tail.end();
}

std::vector<CellLineBreaker::Line> CellLineBreaker::lines(const std::vector<Char>& chars, int width,
                                                          int startHeight) const
{
    const int n = static_cast<int>(chars.size());
    auto letter = [&](int k) { return k >= 0 && k < n && UnicodeUtil::isWordLetter(chars[k].text); };
    std::vector<Line> result;
    int height = startHeight;
    int begin = 0;
    while (begin < n) {
        // Fill: the first character always, then what fits.
        int next = begin;
        long long x = 0;
        while (next < n && (next == begin || x + chars[next].width <= width)) {
            x += chars[next].width;
            ++next;
        }
        Line line;
        line.begin = begin;
        line.end = next;
        int resume = next;
        // A full-width closing mark after a space never begins a line: the
        // word before the space goes down with both.
        int wordBeforeMark = -1;
        if (next + 1 < n && chars[next].text == " " && isHead(chars[next + 1].text) &&
            isWideText(chars[next + 1].text)) {
            int word = next;
            while (word > begin + 1 && chars[word - 1].text != " ") {
                --word;
            }
            wordBeforeMark = word > begin + 1 ? word : -1;
        }
        if (next < n && chars[next].text == " " && wordBeforeMark < 0) {
            resume = next + 1;
        } else if (next < n) {
            int at = wordBeforeMark >= 0 ? wordBeforeMark : next;
            while (at > begin + 1 && isHead(chars[at].text)) {
                --at;
            }
            while (at > begin + 1 && isTail(chars[at - 1].text)) {
                --at;
            }
            if (letter(at - 1) && letter(at)) {
                int word = at;
                while (word > begin && letter(word - 1)) {
                    --word;
                }
                if (word > begin) {
                    at = word;
                } else if (at - begin >= 2) {
                    // The word fills the line: it breaks where its dictionary
                    // allows, the hyphen in place of at least its last letter there.
                    // The dictionary sees the whole word, a part of which
                    // may have ended the line before.
                    while (letter(word - 1) && at - word <= Hyphenation::MaxWordSide) {
                        --word;
                    }
                    int last = at;
                    while (letter(last + 1) && last - at < Hyphenation::MaxWordSide) {
                        ++last;
                    }
                    std::vector<std::string> letters;
                    for (int k = word; k <= last; ++k) {
                        letters.push_back(chars[k].text);
                    }
                    const bool tooLong = at - word > Hyphenation::MaxWordSide || last - at >= Hyphenation::MaxWordSide;
                    // A part of a path, an address or an option takes no hyphen.
                    const auto textAt = [&](int k) { return k >= 0 && k < n ? chars[k].text : std::string(); };
                    const std::string language = Hyphenation::isNamePart(textAt(word - 2), textAt(word - 1))
                                                     ? std::string(Hyphenation::NoLanguage)
                                                     : chars[at].language;
                    // The hyphen, in place of the letters after the break, stays within the line.
                    const auto hyphenFits = [&](int b) {
                        long long x = 0;
                        for (int k = begin; k < word + b; ++k) {
                            x += chars[k].width;
                        }
                        return x + chars[word + b].hyphenWidth <= width;
                    };
                    at = word + Hyphenation::fittingBreak(letters, language, at - word, begin - word, true, tooLong,
                                                          hyphenFits);
                    line.hyphen = Hyphenation::takesHyphen(language);
                }
            }
            // An opening mark before the break goes down with what follows it.
            while (!line.hyphen && at > begin + 1 && isTail(chars[at - 1].text)) {
                --at;
            }
            line.end = at;
            resume = at;
            // Spaces before the break take no place.
            while (!line.hyphen && line.end > begin + 1 && chars[line.end - 1].text == " ") {
                --line.end;
            }
        }
        for (int k = begin; k < line.end; ++k) {
            height = std::max(height, chars[k].size);
        }
        line.height = height;
        result.push_back(line);
        begin = resume;
    }
    return result;
}
