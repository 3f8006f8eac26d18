#include "reader/engine/layout/TextPageService.h"

#include "core/foundation/text/Hyphenation.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/style/QTTextStyle.h"

#include <algorithm>

namespace {

TextWordElement* wordAt(TextParagraphService* p, int i)
{
    if (i < 0 || i >= static_cast<int>(p->getParagraphElementCount())) {
        return nullptr;
    }
    TextElement* e = p->getElement(i);
    return e->elementType() == TextElement::Word ? static_cast<TextWordElement*>(e) : nullptr;
}

TextWordElement* wordOf(const ElementArea* a)
{
    return a != nullptr && a->element != nullptr && a->element->elementType() == TextElement::Word
               ? static_cast<TextWordElement*>(a->element)
               : nullptr;
}


bool inList(const std::string* text, const std::vector<std::string>& list)
{
    return text != nullptr && std::find(list.begin(), list.end(), *text) != list.end();
}

// A run's start or style: elements that take no place on a line.
bool isRunMarker(const TextElement* e)
{
    constexpr int LineBreakKind = 8;
    return e->elementType() == TextElement::Style ||
           (e->elementType() == TextElement::Control &&
            static_cast<const TextControlElement*>(e)->getCode() != LineBreakKind);
}

// The element an area shows: style and control elements may lie between
// two characters, so the index before a character is not always its own
// minus one.
int indexOf(const ElementArea* a) { return a->position.getElementIndex(); }

}  // namespace

bool TextPageService::isHead(const std::string* text) const
{
    return config != nullptr && inList(text, config->getHeadCharList());
}

bool TextPageService::isTail(const std::string* text) const
{
    return config != nullptr && inList(text, config->getTailCharList());
}

bool TextPageService::nextRowHeadHandler(int i, TextLine* line, TextParagraphService* p, TextPage* page)
{
    TextWordElement* c = wordAt(p, i);
    if (c == nullptr || !isHead(&c->text) || line->areas.empty() || beginsCodeWord(c, line)) {
        return false;
    }
    // Pulled-in punctuation may overhang the row by one character cell at
    // most, so in double mode nothing reaches the other page: the first mark
    // hangs, and the marks right after it while they stay within that cell,
    // past a run's end too (a code element ending in "..." and the quote and
    // full stop after it). When they reach further, none hangs (one left
    // behind would begin the next line): the line's last character that is
    // no such mark goes down with them, and the marks after it; after a space
    // narrow marks begin a word, which goes down without it, and full-width
    // marks take the character before the space down.
    const int n = static_cast<int>(p->getParagraphElementCount());
    const auto markFrom = [&](int k) {
        while (k < n && isRunMarker(p->getElement(k))) {
            ++k;
        }
        TextWordElement* mark = wordAt(p, k);
        return mark != nullptr && isHead(&mark->text) ? k : -1;
    };
    const int limit = rowLimit + rowFont;
    ElementArea* last = line->areas.back();
    ElementArea* at = placeAfter(last, last->xEnd, i, c, line, p);
    int end = i + 1;
    for (int next = markFrom(end); next >= 0; next = markFrom(end)) {
        at = placeAfter(at, at->xEnd, next, wordAt(p, next), line, p);
        end = next + 1;
        if (at->xEnd <= limit) {
            continue;
        }
        while (line->areas.back() != last) {
            remove(line->areas.back(), &line->areas);
        }
        const auto lastBeforeMarks = [&](std::size_t k) {
            while (k > 0 && wordOf(line->areas[k]) != nullptr && isHead(&wordOf(line->areas[k])->text)) {
                --k;
            }
            return k;
        };
        std::size_t k = lastBeforeMarks(line->areas.size() - 1);
        const bool afterSpace = k + 1 < line->areas.size();
        const bool spaceBefore = wordOf(line->areas[k]) != nullptr && wordOf(line->areas[k])->text == " ";
        const bool wideMarks = afterSpace ? line->areas[k + 1]->wide : c->charType == TextWordElement::Wide;
        if (spaceBefore && wideMarks && k > 0) {
            k = lastBeforeMarks(k - 1);
        }
        last = line->areas[k];
        if (k > 0 && wordOf(last) != nullptr && !isHead(&wordOf(last)->text)) {
            const bool space = spaceBefore && !wideMarks;
            const int down = !space      ? indexOf(last)
                             : afterSpace ? indexOf(line->areas[k + 1])
                                          : i;
            const bool inWord = !space && UnicodeUtil::isWordLetter(wordOf(last)->text) &&
                                wordAt(p, down - 1) != nullptr && UnicodeUtil::isWordLetter(wordAt(p, down - 1)->text);
            line->nextElement = down;
            while (line->areas.size() > k) {
                remove(line->areas.back(), &line->areas);
            }
            if (inWord && indexOf(line->areas.back()) == down - 1) {
                // The letter ends a word: the word breaks where its dictionary
                // allows, or goes down whole, rather than lose its last letter.
                breakWord(down, line, p, page);
            }
            return true;
        }
        return false;
    }
    line->nextElement = end;
    return true;
}

bool TextPageService::beginsCodeWord(const TextWordElement* c, const TextLine* line)
{
    // A mark that begins code after a space is a word (a path ".", ".."): it
    // goes down whole rather than hang.
    const TextWordElement* before = wordOf(line->areas.back());
    return c->charType != TextWordElement::Wide && before != nullptr && before->text == " " && c->style != nullptr &&
           !Hyphenation::takesHyphen(c->style->language);
}

void TextPageService::pullMarkAfterRun(TextLine* line, TextParagraphService* p, TextPage*)
{
    // Past the next run's start and style, a mark of the head list that
    // begins it stays on this line.
    const int n = static_cast<int>(p->getParagraphElementCount());
    int k = line->nextElement;
    while (k < n && isRunMarker(p->getElement(k))) {
        ++k;
    }
    TextWordElement* mark = wordAt(p, k);
    if (k == line->nextElement || mark == nullptr || !isHead(&mark->text)) {
        return;
    }
    ElementArea* last = line->areas.back();
    placeAfter(last, last->xEnd, k, mark, line, p);
    line->nextElement = k + 1;
}

bool TextPageService::rowTailHandler(int, TextLine* line, TextPage*)
{
    // The line keeps its first character, so a narrow column still moves on.
    std::vector<ElementArea*>& areas = line->areas;
    if (areas.size() < 2) {
        return false;
    }
    ElementArea* a1 = areas.back();
    if (wordOf(a1) == nullptr || !isTail(&wordOf(a1)->text)) {
        return false;
    }
    line->nextElement = indexOf(a1);
    remove(a1, &areas);
    ElementArea* a2 = areas.back();
    if (areas.size() > 1 && wordOf(a2) != nullptr && isTail(&wordOf(a2)->text)) {
        line->nextElement = indexOf(a2);
        remove(a2, &areas);
    }
    return true;
}

bool TextPageService::englishTailHandler(std::string text, int x, int i, TextLine* line, TextParagraphService* p,
                                         TextPage* page)
{
    std::vector<ElementArea*>& areas = line->areas;
    const int count = static_cast<int>(areas.size());
    if (text == " ") {
        // A full-width closing mark after the space never begins a line: the
        // marks hang here as after the line's last character, the space
        // taking no place, or that character goes down with them. When
        // nothing can go down the first mark hangs alone.
        TextWordElement* mark = wordAt(p, i + 1);
        const bool closing = mark != nullptr && mark->charType == TextWordElement::Wide && isHead(&mark->text);
        if (closing && nextRowHeadHandler(i + 1, line, p, page)) {
            return true;
        }
        if (closing) {
            placeAfter(areas.back(), areas.back()->xEnd, i + 1, mark, line, p);
        }
        line->nextElement = closing ? i + 2 : i + 1;
        return true;
    }
    ElementArea* a1 = areas[count - 1];
    if (wordAt(p, i)->charType == TextWordElement::Wide || a1->wide) {
        line->nextElement = i;
        return true;
    }
    // A closing mark right after the wide character stays with it: the Latin
    // run begins after the mark, where the rules below find the break.
    for (int k = count - 1; k >= std::max(1, count - 4); --k) {
        const TextWordElement* w = wordOf(areas[k]);
        if (areas[k - 1]->wide && !areas[k]->wide && (w == nullptr || !isHead(&w->text))) {
            line->nextElement = indexOf(areas[k]);
            while (static_cast<int>(areas.size()) > k) {
                remove(areas.back(), &areas);
            }
            takeOpeningMarksDown(line, p);
            return true;
        }
    }
    for (int j = 1; j <= std::min(4, count); ++j) {
        ElementArea* aj = areas[count - j];
        const TextWordElement* w = wordOf(aj);
        if (w == nullptr || (!isHead(&w->text) && w->text != " ")) {
            continue;
        }
        line->nextElement = j == 1 ? i : indexOf(areas[count - j + 1]);
        for (int k = 1; k < j; ++k) {
            remove(areas.back(), &areas);
        }
        if (w->text == " " && areas.size() > 1) {
            remove(aj, &areas);
        }
        return true;
    }
    TextWordElement* w1 = wordOf(a1);
    if (w1 == nullptr) {
        return false;
    }
    // The line ends inside a run of narrow characters of any alphabet. The
    // last one to three characters of a run, and the last letter of a word
    // before a space or a wide character, stay on the line when only the
    // gap before wide text after them does not fit; a longer word is broken
    // with a hyphen.
    const int gap = count > 1 ? a1->xStart - areas[count - 2]->xEnd : 0;
    auto* c = static_cast<TextWordElement*>(page->adopt(new TextWordElement()));
    c->init(&text, w1->hyperlink, w1->style);
    // Letters never pass the row's edge: a reader sees them in the margin.
    const int limit = rowLimit;
    auto squeeze = [&](int letters) {
        ElementArea* at = placeAfter(a1, x + gap, i, c, line, p);
        for (int k = 1; k < letters; ++k) {
            at = placeAfter(at, at->xEnd + gap, i + k, wordAt(p, i + k), line, p);
        }
        if (at->xEnd <= limit) {
            return true;
        }
        while (areas.back() != a1) {
            remove(areas.back(), &areas);
        }
        return false;
    };
    // The run's end: the paragraph's end or an element that is no character.
    auto ends = [&](int k) { return wordAt(p, k) == nullptr; };
    TextWordElement* next = wordAt(p, i + 1);
    int keep = 0;
    int skip = 0;
    if (ends(i + 1)) {
        keep = 1;
    } else if (ends(i + 2)) {
        keep = 2;
    } else if (ends(i + 3)) {
        keep = 3;
    } else if (next->text == " " && !(wordAt(p, i + 2) != nullptr && wordAt(p, i + 2)->charType == TextWordElement::Wide &&
                                       isHead(&wordAt(p, i + 2)->text))) {
        // Not before a full-width closing mark, which would begin the next line.
        keep = 1;
        skip = 1;
    } else if (next->charType == TextWordElement::Wide && !isHead(&next->text)) {
        // Wide text after the word begins the next line; a closing mark may not.
        keep = 1;
    }
    if (keep > 0 && squeeze(keep)) {
        line->nextElement = i + keep + skip;
        if (skip == 0) {
            pullMarkAfterRun(line, p, page);
        }
        return true;
    }
    if (!UnicodeUtil::isWordLetter(w1->text) || !UnicodeUtil::isWordLetter(text)) {
        // Not inside a word: the character simply begins the next line.
        line->nextElement = i;
        return true;
    }
    breakWord(i, line, p, page);
    return true;
}

void TextPageService::breakWord(int i, TextLine* line, TextParagraphService* p, TextPage* page)
{
    // The word's letters: the characters side by side in the paragraph
    // around the line's end, the one that does not fit at index i.
    auto letterAt = [&](int k) {
        TextWordElement* w = wordAt(p, k);
        return w != nullptr && UnicodeUtil::isWordLetter(w->text) ? w : nullptr;
    };
    int first = i - 1;
    while (letterAt(first - 1) != nullptr && i - first <= Hyphenation::MaxWordSide) {
        --first;
    }
    std::vector<std::string> word;
    for (int k = first; letterAt(k) != nullptr && k - i <= Hyphenation::MaxWordSide; ++k) {
        word.push_back(letterAt(k)->text);
    }
    std::vector<ElementArea*>& areas = line->areas;
    const int lineFirst = indexOf(areas.front());
    const TextWordElement* c = wordAt(p, i);
    auto textAt = [&](int k) {
        const TextWordElement* w = wordAt(p, k);
        return w != nullptr ? w->text : std::string();
    };
    // A part of a path, an address or an option breaks at its own separators only.
    const std::string language = Hyphenation::isNamePart(textAt(first - 2), textAt(first - 1))
                                     ? std::string(Hyphenation::NoLanguage)
                                 : c->style != nullptr ? c->style->language
                                                       : std::string();
    // A word too long for a dictionary: the line's last letter gives way to the hyphen.
    const bool tooLong =
        i - first > Hyphenation::MaxWordSide || static_cast<int>(word.size()) - (i - first) > Hyphenation::MaxWordSide;
    TextWordElement* const lastLetter = wordOf(areas.back());
    // The hyphen goes where the letter after the break begins.
    const int hyphen = charWidth(fontSize(lastLetter->style), "-");
    const auto hyphenFits = [&](int at) {
        for (auto a = areas.rbegin(); a != areas.rend(); ++a) {
            if (indexOf(*a) == first + at) {
                return (*a)->xStart + hyphen <= rowLimit;
            }
        }
        return true;
    };
    const int b = Hyphenation::fittingBreak(word, language, i - first, std::max(0, lineFirst - first),
                                            lineFirst >= first, tooLong, hyphenFits);
    const int breakAt = first + b;
    int start = areas.back()->xStart;
    while (areas.size() > 1 && indexOf(areas.back()) >= breakAt) {
        start = areas.back()->xStart;
        remove(areas.back(), &areas);
    }
    line->nextElement = breakAt;
    if (b == 0) {
        // The word goes down whole, with an option's dashes or an opening
        // mark right before it; the space before it takes no place.
        const int dashes = Hyphenation::optionDashes(textAt(first - 3), textAt(first - 2), textAt(first - 1));
        for (int k = 1; k <= dashes && areas.size() > 1 && indexOf(areas.back()) == first - k; ++k) {
            line->nextElement = first - k;
            remove(areas.back(), &areas);
        }
        takeOpeningMarksDown(line, p);
        while (areas.size() > 1 && wordOf(areas.back()) != nullptr && wordOf(areas.back())->text == " ") {
            remove(areas.back(), &areas);
        }
        return;
    }
    if (!Hyphenation::takesHyphen(language)) {
        return;
    }
    auto* sep = static_cast<TextWordElement*>(page->adopt(TextWordElement::makeWordSep(lastLetter->style)));
    placeAfter(areas.back(), start, breakAt, sep, line, p);
}

void TextPageService::takeOpeningMarksDown(TextLine* line, TextParagraphService* p)
{
    // The line's last characters, when they are marks of the tail list right
    // before the next line's first (past run starts and styles), begin it.
    std::vector<ElementArea*>& areas = line->areas;
    while (areas.size() > 1 && wordOf(areas.back()) != nullptr && isTail(&wordOf(areas.back())->text)) {
        int k = line->nextElement - 1;
        while (k > indexOf(areas.back()) && isRunMarker(p->getElement(k))) {
            --k;
        }
        if (k != indexOf(areas.back())) {
            return;
        }
        line->nextElement = k;
        remove(areas.back(), &areas);
    }
}
