/*
 * Breaks a paragraph into laid-out lines, one per call: processTextLineInternal places elements
 * from a start index until the row is full, a break comes or the paragraph or page ends, and
 * nextElement tells where the next call goes on. Character widths come through the width cache,
 * which holds until updateReadAreaConfig drops it; followSettings has that done when the settings
 * change. Each placed area is listed in its line and offered to the area map of the page being
 * built, or else of the shown page, so an area has to leave both before it is freed.
 */
#include "reader/engine/layout/TextPageService.h"

#include "core/foundation/model/ReaderImageSizeHY.h"
#include "core/foundation/text/ArabicJoining.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/parse/host/LocalService.h"
#include "core/parse/page/CharWidthCache.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextStyleElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/ElementPosition.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/engine/style/StyleService.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr int LineBreakKind = 8;
constexpr int TableKind = 80;
constexpr int RuleKind = 75;
constexpr int RowKind = 82;

bool isControl(const TextElement* e, int kind)
{
    return e != nullptr && e->elementType() == TextElement::Control &&
           static_cast<const TextControlElement*>(e)->getCode() == kind;
}

// Null for a null element as well as for one of another type, so callers can test the result
// alone.
TextWordElement* asWord(TextElement* e)
{
    return e != nullptr && e->elementType() == TextElement::Word ? static_cast<TextWordElement*>(e) : nullptr;
}

// The facade's measuring as the width cache asks for it; the cache needs
// nothing else of a host.
class FacadeWidths : public LocalService {
public:
    explicit FacadeWidths(AbstractReadService* service) : service(service) {}

    ReaderImageSizeHY* getImageSize(Book*, const std::string&, const std::string&) override
    {
        return new ReaderImageSizeHY();
    }
    int measureText(int fontSize, const std::string& text) override
    {
        return service->getCharWidth(fontSize, QString::fromStdString(text));
    }
    int getTextSizeByType(TextType) override { return 0; }

private:
    AbstractReadService* service;
};

}  // namespace

// followSettings relies on this to notice a change, so a setting that affects layout has to be
// compared here.
bool TextPageService::sameArea(const ReadAreaConfig& a, const ReadAreaConfig& b)
{
    return a.width == b.width && a.height == b.height && a.scale == b.scale && a.readWidth == b.readWidth &&
           a.readHeight == b.readHeight && a.fontSize == b.fontSize && a.hostField7 == b.hostField7 &&
           a.lineSpace == b.lineSpace && a.sideMargin == b.sideMargin && a.hostField10 == b.hostField10 &&
           a.wordSpace == b.wordSpace;
}

TextPageService::TextPageService(AbstractReadService* service, bool logMissingPage)
    : service(service),
      config(service->getConfigCoreService()),
      logMissingPage(logMissingPage),
      facadeWidths(std::make_unique<FacadeWidths>(service))
{
    updateReadAreaConfig();
}

TextPageService::~TextPageService() = default;

// Takes over the current settings and drops what was measured under the old ones. Without a config
// the area stays as it is, but the caches are still emptied.
void TextPageService::updateReadAreaConfig()
{
    if (config != nullptr) {
        area = config->getCurrentReadAreaConfig();
        // The copy that followSettings compares the config's current settings with.
        settingsArea = area;
        fontFamily = config->getFontName();
    }
    widths.reset();
    descents.clear();
    lastDescent = {0, 0};
    lastSize.reset();
}

void TextPageService::followSettings()
{
    // Dropped even when the settings are unchanged, so the first size of a new pass is asked from
    // the service again.
    lastSize.reset();
    if (config != nullptr &&
        (!sameArea(config->getCurrentReadAreaConfig(), settingsArea) || config->getFontName() != fontFamily)) {
        updateReadAreaConfig();
    }
}

// Remembers the last answer alone, which serves runs of characters in one style. It is matched by
// the size's value and unit, not by the style's address, and a null style is kept apart from a
// style with a default unit.
int TextPageService::fontSize(QTTextStyle* style)
{
    const TextStyle::Unit unit = style == nullptr ? TextStyle::Unit() : style->fontSize;
    if (!lastSize || lastSize->styled != (style != nullptr) || lastSize->unit.value != unit.value ||
        lastSize->unit.unit != unit.unit) {
        lastSize = KnownSize{style != nullptr, unit, service->getFontSize(style)};
    }
    return lastSize->size;
}

int TextPageService::charWidth(int size, const std::string& text)
{
    // The cache keeps texts of up to four bytes: every character.
    if (text.empty() || text.size() > 4) {
        return service->getCharWidth(size, QString::fromStdString(text));
    }
    // Made again on first use after updateReadAreaConfig drops it, so no width measured with the
    // earlier font is reused.
    if (!widths) {
        widths = std::make_unique<CharWidthCache>(facadeWidths.get());
    }
    return widths->width(size, text.data(), static_cast<int>(text.size()));
}

// Measures a letter of a joining script in the shape it takes between its neighbours; other text
// is measured as it stands. The index has to be the element's own place in the paragraph, since
// the neighbours are looked up from it.
int TextPageService::letterWidth(int size, TextParagraphService* p, int index, const TextWordElement* e)
{
    // The first byte rules out most text cheaply, before anything is decoded or a neighbour is
    // sought.
    if (e->text.empty() || !ArabicJoining::mayJoin(static_cast<unsigned char>(e->text[0]))) {
        return charWidth(size, e->text);
    }
    UnicodeUtil::Ucs4Char c = 0;
    UnicodeUtil::firstChar(c, e->text);
    if (ArabicJoining::typeOf(c) == ArabicJoining::NonJoining) {
        return charWidth(size, e->text);
    }
    const int n = static_cast<int>(p->getParagraphElementCount());
    // Finds the nearest letter before (step -1) or after (step 1), passing over up to MostMarks
    // transparent marks. It gives 0, meaning no neighbour, at the paragraph's edge, at a picture
    // or control, at an empty word and where the style pointer changes.
    const auto letterAt = [&](int step) -> UnicodeUtil::Ucs4Char {
        int marks = 0;
        for (int k = index + step; k >= 0 && k < n && marks <= ArabicJoining::MostMarks; k += step, ++marks) {
            const TextWordElement* w = asWord(p->getElement(k));
            if (w == nullptr || w->text.empty() || w->style != e->style) {
                return 0;
            }
            UnicodeUtil::Ucs4Char letter = 0;
            UnicodeUtil::firstChar(letter, w->text);
            if (ArabicJoining::typeOf(letter) != ArabicJoining::Transparent) {
                return letter;
            }
        }
        return 0;
    };
    const UnicodeUtil::Ucs4Char shown = ArabicJoining::measuredAs(letterAt(-1), c, letterAt(1));
    // A letter measured as nothing takes no room of its own.
    if (shown == 0) {
        return 0;
    }
    // Four bytes hold the longest UTF-8 character; the text is built by length, as no terminator
    // is written.
    char bytes[4];
    return charWidth(size, std::string(bytes, static_cast<std::size_t>(UnicodeUtil::ucs4ToUtf8(bytes, shown))));
}

// Without parse data or a known thumbnail the result is a default-built size, never a null to
// check for.
ReaderImageSizeHY TextPageService::thumbnailSize(const TextImageElement* image)
{
    ParseFinishData* data = service->getParseFinishData();
    const std::unique_ptr<ReaderImageSizeHY> known =
        data == nullptr ? nullptr : data->getImageThumbnailSize(image->blockIndex, image->imageId);
    return known == nullptr ? ReaderImageSizeHY() : *known;
}

// Null, zero and negative units all count as 0, so a negative margin never widens a row. The base
// is the size that relative units refer to; line layout passes the paragraph's font size.
int TextPageService::getAttributeValue(const TextStyle::Unit* unit, int base) const
{
    if (unit == nullptr || unit->value <= 0) {
        return 0;
    }
    return StyleService(area.fontSize, area.scale).getValueBySizeUnit(unit, base);
}

TextParagraphService* TextPageService::load(Position* position)
{
    TextParagraphService* p = service->loadTextParagraphService(position);
    if (p != nullptr) {
        // Each paragraph handed out is noted with the position it was asked by; a failed load
        // leaves no entry.
        asked.push_back({position->getBlockIndex(), position->getParagraphIndex(), p});
    }
    return p;
}

Page* TextPageService::mappedPage() { return building != nullptr ? building : service->getPage(); }

void TextPageService::enterIntoAreaMap(ElementArea* a)
{
    Page* page = mappedPage();
    if (page != nullptr) {
        // The number is read from the area's position, so that has to be set before. If the number
        // is held already, the earlier area stays and this one is not in the map.
        page->areaMap.enter(a->position.getCurrentNumber(), a);
    }
}

void TextPageService::removeElementAreaFromMap(ElementArea* a)
{
    Page* page = mappedPage();
    if (page == nullptr) {
        return;
    }
    const auto found = page->areaMap.find(a->position.getCurrentNumber());
    // The number may be held by another area, which must stay, so the pointer is compared too.
    if (found != page->areaMap.end() && found->second == a) {
        page->areaMap.erase(found);
    }
}

// Takes an area out of the map, the list and the chain of neighbours, then frees it. An area that
// is not in the list is left untouched and is not freed.
void TextPageService::remove(ElementArea* a, std::vector<ElementArea*>* list)
{
    const auto found = std::find(list->begin(), list->end(), a);
    if (found == list->end()) {
        return;
    }
    // Has to come before the delete, as the map is searched by the area's own position.
    removeElementAreaFromMap(a);
    list->erase(found);
    // A neighbour is relinked only while it still points back here; one already joined to another
    // area keeps its link.
    if (a->previousArea != nullptr && a->previousArea->nextArea == a) {
        a->previousArea->nextArea = a->nextArea;
    }
    if (a->nextArea != nullptr && a->nextArea->previousArea == a) {
        a->nextArea->previousArea = a->previousArea;
    }
    delete a;
}

// The style is looked for at element 1, after the control at 0. Null means a paragraph too short
// or another element in that place, and callers then lay out without a style.
TextStyleElement* TextPageService::parserDataForStyle(TextParagraphService* p)
{
    if (p->getParagraphElementCount() < 2) {
        qDebug().noquote() << "service->getParagraphElementCount() < 2   blockIndex : " << p->getBlockIndex()
                           << " paragraphIndex : " << p->getParagraphIndex()
                           << "  service->getParagraphElementCount() < 2  count : " << p->getParagraphElementCount();
        return nullptr;
    }
    TextElement* e = p->getElement(1);
    return e->elementType() == TextElement::Style ? static_cast<TextStyleElement*>(e) : nullptr;
}

// The advance of a character, spacing included. With size 20 and wordSpace 2, a wide character
// takes 22 without being measured, while a narrow letter measured at 9 takes 9, or 11 when a wide
// one follows.
int TextPageService::getWordWidth(TextParagraphService* p, int index, TextWordElement* e, int size, bool nextIsWide)
{
    if (e->charType == TextWordElement::Wide) {
        return size + area.wordSpace;
    }
    if (e->charType == TextWordElement::FourByte) {
        return charWidth(size, e->text) + area.wordSpace;
    }
    return letterWidth(size, p, index, e) + (nextIsWide ? area.wordSpace : 0);
}

ElementArea* TextPageService::makeElementAreaToTextLine(int x, int index, TextWordElement* e, TextLine* line,
                                                        TextParagraphService* p)
{
    const int size = fontSize(e->style);
    const bool wide = e->charType == TextWordElement::Wide;
    // Unlike getWordWidth this leaves out wordSpace, so the box ends with the character; a caller
    // that wants spacing adds it to the next x.
    const int width = wide ? size : letterWidth(size, p, index, e);
    auto* a = new ElementArea();
    a->setElementAreaValue(p->getBlockIndex(), p->getParagraphIndex(), index, e, x, x + width);
    a->wide = wide;
    line->areas.push_back(a);
    // Entered after the position is set, since the map's key is made from it.
    enterIntoAreaMap(a);
    return a;
}

// Places a character and links it behind the given area. With a null area it starts a chain of its
// own and no link is set.
ElementArea* TextPageService::placeAfter(ElementArea* after, int x, int index, TextWordElement* e, TextLine* line,
                                         TextParagraphService* p)
{
    ElementArea* a = makeElementAreaToTextLine(x, index, e, line, p);
    if (after != nullptr) {
        after->nextArea = a;
        a->previousArea = after;
    }
    return a;
}

// Lays out one line from element start on. Null means that the paragraph gives no line: it is too
// short, starts a table, or has neither text nor pictures. Otherwise the caller gets a new line to
// own, whose nextElement is where to go on. previous is the last area placed before the line, so
// that the chain of neighbours runs on across lines.
TextLine* TextPageService::processTextLineInternal(TextPage* page, ElementArea* previous, TextParagraphService* p,
                                                   ElementPosition* end, int start, bool, bool trace)
{
    const int n = static_cast<int>(p->getParagraphElementCount());
    if (n < 2) {
        return nullptr;
    }
    TextStyleElement* styleElement = parserDataForStyle(p);
    QTTextStyle* S = styleElement == nullptr ? nullptr : styleElement->getTextStyle();
    const int F = fontSize(S);
    auto* L = new TextLine(p);
    L->style = S;

    TextElement* first = p->getElement(0);
    if (isControl(first, RuleKind)) {
        // A rule takes the whole paragraph in one line, with the style's height as its only
        // extent.
        L->nextElement = n;
        L->bottom = S == nullptr ? 0 : getAttributeValue(&S->height, F);
        L->rule = true;
        return L;
    }
    if (isControl(first, RowKind)) {
        // Column widths are loaded when none are held, so the rows that follow can use the same
        // ones.
        if (columnWidths.empty()) {
            loadTableUnitWidth(p);
        }
        L->bottom += handleTR(L, p, page);
        L->nextElement = n;
        page->tableRowCount += 1;
        return L;
    }
    if (isControl(first, TableKind)) {
        // The start of a table shows nothing itself; the line was not handed to anyone yet, so it
        // is freed here.
        delete L;
        startTable(p);
        return nullptr;
    }
    if (!p->getHasText() && !p->getHasImage()) {
        delete L;
        return nullptr;
    }

    auto px = [&](const TextStyle::Unit& unit) { return S == nullptr ? 0 : getAttributeValue(&unit, F); };
    const int W = area.readWidth;
    // The line height beyond the font size goes above the text: with a line height of 30 and a
    // font size of 20, extraLeading is 10, and the 20 added in finish makes 30. A smaller line
    // height gives 0. The style is tested here as well because the argument is evaluated before px
    // can look at it.
    L->extraLeading = std::max(0, px(S == nullptr ? TextStyle::Unit() : S->lineHeight) - F);
    L->top = 0;
    L->bottom = L->extraLeading;
    int x = S == nullptr ? 0 : px(S->marginLeft) + px(S->paddingLeft);
    // The row runs from x to R: with a width of 600 and a margin of 10 and padding of 5 on each
    // side, from 15 to 585.
    const int R = W - (S == nullptr ? 0 : px(S->marginRight) + px(S->paddingRight));
    // Text begins at element 2 at the earliest, after the control and the style, so such a start
    // is the paragraph's first line, the one that gets indent, top margin and list marker.
    if (start <= 2 && S != nullptr) {
        if (S->textIndent.value > 0) {
            // Any positive indent becomes two character places, whatever its value: font size 20
            // and wordSpace 2 give 44.
            x += 2 * (F + area.wordSpace);
        }
        L->marginTop = px(S->marginTop);
        L->bottom += L->marginTop;
        L->listStyleType = S->listStyleType;
        L->listItemNumber = S->listItemNumber;
    }
    rowLimit = R;
    rowFont = F;

    // The row's height: at least the paragraph's font size, raised by larger characters and
    // pictures as they are placed.
    int T = F;
    int i = start;
    // Closes the line at i, which is captured by reference and so has to be final before the call.
    // The bottom margin is added just when nothing of the paragraph is left.
    auto finish = [&]() {
        L->bottom += T;
        if (i >= n && S != nullptr) {
            L->marginBottom = px(S->marginBottom);
            L->bottom += L->marginBottom;
        }
        L->nextElement = i;
        return L;
    };
    // The end cursor limits this line only if it lies in the same paragraph.
    const bool endHere = end != nullptr && end->position.getBlockIndex() == p->getBlockIndex() &&
                         end->getParagraphIndex() == p->getParagraphIndex();
    // Each pass either moves i on or returns, which keeps the loop from standing still.
    while (i < n) {
        if (endHere && end->position.getElementIndex() == i) {
            TextWordElement* next = nullptr;
            // Controls and pictures at the page's end are looked past to find the next word.
            for (int k = i; k < n && next == nullptr; ++k) {
                next = asWord(p->getElement(k));
            }
            ElementArea* last = L->areas.empty() ? nullptr : L->areas.back();
            TextWordElement* lastWord = last == nullptr ? nullptr : asWord(last->element);
            const bool splitsWord = next != nullptr && lastWord != nullptr && !last->wide &&
                                    UnicodeUtil::isWordLetter(lastWord->text) && UnicodeUtil::isWordLetter(next->text);
            // The page's end between two letters of a word: the word breaks
            // there where its dictionary allows, which may leave room in the row.
            const bool breaksWord = splitsWord && last->position.getElementIndex() + 1 == i;
            // A line the page's end cuts with room left in its row is not
            // full (the row ends at its right inset, not the area's edge).
            if (x + 3 * F <= R && !breaksWord) {
                return finish();
            }
            L->full = true;
            // A word the page end splits shows its hyphen; between two runs
            // (a link's text right after a word) nothing is split, as at a
            // line's end.
            if (breaksWord) {
                // The page adopts the hyphen because the area points to it for as long as the line
                // lives.
                auto* sep = static_cast<TextWordElement*>(page->adopt(TextWordElement::makeWordSep(lastWord->style)));
                const int size = fontSize(lastWord->style);
                auto* a = new ElementArea();
                // The hyphen takes index i, the first element not on this line, and starts where
                // the last letter ends, without a test against R.
                a->setElementAreaValue(p->getBlockIndex(), p->getParagraphIndex(), i, sep, last->xEnd,
                                       last->xEnd + charWidth(size, "-"));
                last->nextArea = a;
                a->previousArea = last;
                L->areas.push_back(a);
                enterIntoAreaMap(a);
            }
            return finish();
        }
        TextElement* e = p->getElement(i);
        if (e->elementType() == TextElement::Image) {
            auto* image = static_cast<TextImageElement*>(e);
            ReaderImageSizeHY size = thumbnailSize(image);
            if (size.width <= 0 || size.height <= 0) {
                qDebug().noquote() << " TextImageElement size is zero !!";
                if (!L->areas.empty()) {
                    // What the line holds stays; the image is passed over.
                    ++i;
                    continue;
                }
                // With nothing on the line yet, a blank line of height T is returned that steps
                // past the picture; setting bottom anew drops the leading and top margin added
                // before.
                L->nextElement = i + 1;
                L->bottom = L->top + T;
                return L;
            }
            // An image wider than the row would never fit: it is shown at the
            // row's width, keeping its proportions.
            const int room = std::max(1, R - (p->getHasText() && !L->areas.empty() ? 0 : x));
            if (size.width > room && (L->areas.empty() || !p->getHasText())) {
                // With room 570, a picture of 1140 by 800 becomes 570 by 400. The product is taken
                // in long long so that it cannot overflow an int, and neither side falls below 1.
                size.height = std::max(1, static_cast<int>(static_cast<long long>(size.height) * room / size.width));
                size.width = room;
            }
            // Nor can one taller than the page be shown whole: it fits the page height.
            if (area.readHeight > 0 && size.height > area.readHeight) {
                // Done after the fit to the width, so the width can only shrink further: 570 by
                // 1600 on a page 800 high becomes 285 by 800.
                size.width = std::max(1, static_cast<int>(static_cast<long long>(size.width) * area.readHeight /
                                                          size.height));
                size.height = area.readHeight;
            }
            auto* a = new ElementArea();
            a->width = size.width;
            a->height = size.height;
            if (p->getHasText()) {
                if (R < x + size.width && !L->areas.empty()) {
                    // Too wide for the room left: it starts the next line.
                    delete a;
                    // i stays on the picture, so the next line starts with it; that line is empty
                    // then, and the picture is scaled to its room instead of being put off again.
                    L->full = true;
                    return finish();
                }
                a->setElementAreaValue(p->getBlockIndex(), p->getParagraphIndex(), i, e, x, x + size.width);
                a->width = size.width;
                a->height = size.height;
                enterIntoAreaMap(a);
                L->areas.push_back(a);
                T = std::max(T, size.height);
                x += size.width;
                ++i;
                continue;
            }
            // In a paragraph without text each picture has a line to itself. Its edges stay 0 and
            // its size is in width and height; the line grows by the picture's height in place of
            // T.
            a->setElementAreaValue(p->getBlockIndex(), p->getParagraphIndex(), i, e, 0, 0, 0, 0);
            a->width = size.width;
            a->height = size.height;
            enterIntoAreaMap(a);
            L->areas.push_back(a);
            L->nextElement = i + 1;
            L->bottom += size.height;
            return L;
        }
        if (isControl(e, LineBreakKind)) {
            L->bottom += area.fontSize;
            // The next line starts after the break, or it would meet the same break again.
            L->nextElement = i + 1;
            L->endsWithBreak = true;
            return L;
        }
        TextWordElement* word = asWord(e);
        // An empty word (the second unit of a character past U+FFFF) takes no
        // place on the line.
        if (word == nullptr || word->text.empty()) {
            ++i;
            continue;
        }
        if (word->charType != TextWordElement::Wide &&
            (word->text[0] == '\r' || word->text[0] == '\n')) {
            ++i;
            L->endsWithBreak = true;
            // A newline with nothing before it makes a blank line one font size high; after text
            // it just ends the line.
            if (L->areas.empty()) {
                L->bottom += area.fontSize;
                L->nextElement = i;
                return L;
            }
            return finish();
        }
        int cw = fontSize(word->style);
        if (cw < 1) {
            if (word->style != nullptr) {
                // The size is written into the style itself, so later characters that share it get
                // F as well.
                word->style->fontSize = TextStyle::Unit(F, TextStyle::PIXEL);
            }
            cw = F;
        }
        bool nextIsWide = false;
        // The next word decides about the spacing, even when controls or pictures stand between;
        // with none left there is no extra space.
        for (int k = i + 1; k < n; ++k) {
            if (TextWordElement* after = asWord(p->getElement(k))) {
                nextIsWide = after->charType == TextWordElement::Wide;
                break;
            }
        }
        const int lw = getWordWidth(p, i, word, cw, nextIsWide);
        T = std::max(T, cw);
        if (trace) {
            qDebug().noquote() << "currentElementIndex :  " << i << "  word : " << QString::fromStdString(word->text)
                               << "  startX : " << W - x;
        }
        // A line always takes its first character, so a row narrower than one
        // character still moves on.
        if (R < x + lw && !L->areas.empty()) {
            L->full = true;
            // The handlers are tried in this order and the first to return true ends the search;
            // it has moved the line's end, so i is read back from nextElement. If none does, the
            // next line starts with the character that did not fit.
            if (nextRowHeadHandler(i, L, p, page) || rowTailHandler(i, L, page) ||
                englishTailHandler(word->text, x, i, L, p, page)) {
                i = L->nextElement;
            }
            // A break right after a full row is used up here; left in place, it would give an
            // empty line of its own.
            if (i < n && isControl(p->getElement(i), LineBreakKind)) {
                ++i;
            }
            return finish();
        }
        auto* a = new ElementArea();
        a->wide = word->charType == TextWordElement::Wide;
        // The box includes the spacing in lw, so the next area starts exactly where this one ends.
        a->setElementAreaValue(p->getBlockIndex(), p->getParagraphIndex(), i, e, x, x + lw);
        L->areas.push_back(a);
        // For the first character this joins the line to the area before it, on an earlier line.
        if (previous != nullptr) {
            previous->nextArea = a;
            a->previousArea = previous;
        }
        previous = a;
        enterIntoAreaMap(a);
        x += lw;
        ++i;
    }
    // The paragraph is used up, so i has reached n and finish adds the bottom margin.
    return finish();
}
