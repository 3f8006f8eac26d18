#include "core/parse/page/PageService.h"

#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/text/ArabicJoining.h"
#include "core/foundation/text/CharWidthClass.h"
#include "core/foundation/text/Hyphenation.h"
#include "core/foundation/text/NumService.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/parse/host/LocalService.h"
#include "core/parse/host/ReadAreaConfig.h"

#include <algorithm>

namespace {

const char* const Tag = "PageService";

// Lengths from a book's style sheets and image sizes are held within this
// bound, so the height and width arithmetic cannot overflow on hostile values.
constexpr int MaxLength = 1 << 20;

int bounded(int value)
{
    return std::clamp(value, -MaxLength, MaxLength);
}

void boundImage(ReaderImageSizeHY& image)
{
    image.width = std::clamp(image.width, 0, MaxLength);
    image.height = std::clamp(image.height, 0, MaxLength);
}

bool isLineEnd(char byte)
{
    return byte == '\r' || byte == '\n';
}

bool isSpace(std::string_view c)
{
    return UnicodeUtil::laidOutAs(c) == " ";
}

// The paragraph kinds that only contain other paragraphs: "ol", "ul", "table", "tr".
bool isContainerKind(TextType kind)
{
    return kind == 60 || kind == 61 || kind == 80 || kind == 82;
}

constexpr TextType LineBreakKind = 8;
constexpr int MaxParagraph = static_cast<int>(Position::IndexBase / Position::ParagraphIndexBase) - 1;
constexpr int MaxElement = Position::ParagraphIndexBase - 1;

} // namespace

std::atomic<int> PageService::debugBlockIndex{-1};
std::atomic<int> PageService::startParagraphIndex{-1};
std::atomic<int> PageService::endParagraphIndex{-1};
std::atomic<bool> PageService::isShowWordInfo{false};
const PageService::WindowSlot PageService::noSlot{};

PageService::PageService(ReadAreaConfig* readAreaConfig, LocalService* localService, PlatformType platform, bool debug)
    : logger(LogInstanceProducer::Instance()->create()),
      platformType(platform),
      lineSpace(readAreaConfig->lineSpace),
      wordSpace(readAreaConfig->wordSpace),
      pageHeight(readAreaConfig->readHeight),
      rowWidth(readAreaConfig->readWidth),
      configFontSize(readAreaConfig->fontSize),
      scale(readAreaConfig->scale),
      notRowHeadChars(BookModel::notRowHeadCharVector),
      notRowTailChars(BookModel::notRowTailCharVector),
      widths(localService),
      currentOverplusHeight(pageHeight),
      currentOverplusWidth(rowWidth),
      paragraphFontSize(configFontSize),
      fontSize(configFontSize)
{
    if (debug || isShowWordInfo) {
        logger->print(Tag, "platformType : ", platformType);
        logger->print(Tag, "readWidth : ", rowWidth);
        logger->print(Tag, "readHeight : ", pageHeight);
        logger->print(Tag, "fontSize : ", configFontSize);
        logger->print(Tag, "lineSpace : ", lineSpace);
        logger->print(Tag, "wordSpace : ", wordSpace);
    }
}

PageService::~PageService() = default;

// ---- blocks, pages and rows ----

void PageService::startBlock(int block, BookModel::PageMap* map, std::mutex& lock)
{
    blockIndex = block;
    pageMap = map;
    tableLock = &lock;
    if (pageMap != nullptr) {
        // The block is paginated anew: a page of an earlier pagination past
        // this one's last would pass for one of its pages (the page that
        // holds an anchor, a page to turn to). The pages before a re-layout's
        // page 0 are the backward pass's, joined in below 0.
        std::lock_guard<std::mutex> guard(lock);
        pageMap->erase(pageMap->lower_bound(0), pageMap->end());
    }
    paragraphIndex = 0;
    elementIndex = 0;
    lastContent = Place{-1, -1};
    resetBlockState();
    windowCarried = -1;
    // The lone-image first page belongs to the book's first block, so it does
    // not depend on the block a pass starts from.
    isFirstContentElement = block == 0;
    traced = isDebug();
    clearPage();
    pageIndex = 0;
    pageLimitReached = false;
    positionLimitLogged = false;
    paragraphEnded = false;
    recordPageIndex();
}

bool PageService::endBlock(bool fromFile)
{
    // No element follows the cursor now, even when its paragraph was not ended
    // (text outside any paragraph, a chapter cut short).
    const bool empty = (pageStartsAfterParagraph || pageStartAtCursor() || !pageHoldsContent()) &&
                       (pageIndex > 0 || !fromFile) &&
                       pageMap != nullptr && !pageLimitReached && !recordsHeld;
    pageStartsAfterParagraph = false;
    if (!empty) {
        return false;
    }
    // The last page would begin after the block's last element, or holds
    // only paragraph starts: it shows nothing, and the page before it ends
    // the block.
    {
        std::lock_guard<std::mutex> guard(*tableLock);
        pageMap->erase(pageIndex);
        (*pageMap)[BlockTotalPageCount].setBlockIndex(pageIndex);
    }
    --pageIndex;
    if (traced) {
        trace("empty last page dropped, block " + std::to_string(blockIndex));
    }
    return true;
}

void PageService::resetBlockState()
{
    rowFontHeight = 0;
    rowHasText = false;
    overflowBreakElement = -1;
    restoreAtParagraphEnd = false;
    paragraphTextType = 0;
    currentTextType = 0;
    paragraphFontSize = configFontSize;
    fontSize = configFontSize;
    fontSizeStack.clear();
    languageStack.clear();
    language.clear();
    textIndent = 0;
    marginLeft = marginRight = paddingLeft = paddingRight = 0;
    styleLineSpace = 0;
    styleWidth = styleHeight = 0;
    paragraphHasContent = false;
    releasePendingImages();
    clearWindow();
}

void PageService::clearPage()
{
    rowsOnPage = 0;
    currentOverplusHeight = pageHeight;
    currentOverplusWidth = rowWidth;
    restoreAtParagraphStart = false;
    rowBreakHeight = 0;
    pageEmpty = true;
    isNullParagraph = true;
    firstRowReserve = 0;
    marginTop = marginBottom = 0;
}

void PageService::nextPage()
{
    if (pageIndex + 1 < BlockTotalPageCount) {
        ++pageIndex;
    } else if (!pageLimitReached) {
        // The page map cannot name more pages: the last one takes the rest of
        // the block instead of overwriting the page-count entry.
        pageLimitReached = true;
        logger->print(Tag, "block has more pages than its page map can hold, block : ", blockIndex);
    }
    clearPage();
}

void PageService::recordPageIndex()
{
    const Place start = firstUnplaced();
    recordPageStart(start.paragraph, start.element);
}

void PageService::recordPageStart(int paragraph, int element)
{
    if (pageMap == nullptr || pageLimitReached) {
        return;
    }
    pageStartParagraph = paragraph;
    pageStartElement = element;
    packableIndices(paragraph, element);
    if (!recordsHeld) {
        std::lock_guard<std::mutex> guard(*tableLock);
        (*pageMap)[pageIndex].setPosition(blockIndex, paragraph, element);
        (*pageMap)[BlockTotalPageCount].setBlockIndex(pageIndex + 1);
    }
    // After its paragraph has ended nothing more comes of it: the page
    // begins with the next paragraph.
    pageStartsAfterParagraph = paragraphEnded;
}

PageService::Place PageService::firstUnplaced() const
{
    // A waiting image lies before the cursor and is not on any page yet.
    if (placingImage < pendingImages.size()) {
        return pendingImages[placingImage].place;
    }
    return Place{paragraphIndex, elementIndex};
}

bool PageService::pageStartsFrom(int paragraph, int element) const
{
    return pageStartParagraph == paragraph && pageStartElement >= element;
}

bool PageService::pageHoldsContent() const
{
    return lastContent.paragraph > pageStartParagraph ||
           (lastContent.paragraph == pageStartParagraph && lastContent.element >= pageStartElement);
}

bool PageService::pageStartAtCursor() const
{
    // A container paragraph counts nothing: its element 0 is where its row goes.
    return !isHandle() && pageStartParagraph == paragraphIndex && pageStartElement == elementIndex;
}

void PageService::pageBreak()
{
    const Place start = firstUnplaced();
    pageBreakAt(start.paragraph, start.element);
}

void PageService::pageBreakAt(int paragraph, int element)
{
    nextPage();
    recordPageStart(paragraph, element);
    if (traced) {
        trace("page break, page " + std::to_string(pageIndex) + " starts at paragraph " + std::to_string(paragraph) +
              " element " + std::to_string(element));
    }
    if (pageStarted && !recordsHeld) {
        pageStarted(pageIndex);
    }
}

void PageService::breakPageAt(int paragraph, int element)
{
    // Nothing of the rows before reaches the new one: no character to carry
    // down or pull up, no waiting image (it lies before the page).
    clearWindow();
    headMarkElement = -1;
    squeezedRunEnd = -1;
    squeezedRunCarried = -1;
    squeezedKept = 0;
    windowCarried = -1;
    carriedFrom = -1;
    carriedWidth = 0;
    overflowBreakElement = -1;
    restoreAtParagraphEnd = false;
    releasePendingImages();
    recordsHeld = false;
    pageLimitReached = false;
    pageIndex = 0;
    clearPage();
    const bool ended = paragraphEnded;
    paragraphEnded = false;
    recordPageStart(paragraph, element);
    paragraphEnded = ended;
    pageStartsAfterParagraph = false;
    if (traced) {
        trace("page 0 begins at paragraph " + std::to_string(paragraph) + " element " + std::to_string(element));
    }
    if (element > 0) {
        // The row that goes on from here is the new page's first.
        newRow(0);
    }
}

int PageService::newRow(int rowHeight)
{
    rowBegin = Place{paragraphIndex, elementIndex};
    rowFirst = -1;
    rowHasText = false;
    rowFontHeight = fontSize;
    if (rowHeight == 0) {
        rowHeight = fontSize;
    }
    takeRowHeight(rowFontHeight);
    ++rowsOnPage;
    const int spacing = lineSpace + 2 * styleLineSpace;
    currentOverplusHeight -= spacing;
    currentOverplusWidth = rowRoom();
    if (traced) {
        trace("row: fontSize " + std::to_string(fontSize) + " lineSpace " + std::to_string(spacing) +
              " rowHeight " + std::to_string(rowHeight) + " left " + std::to_string(currentOverplusHeight) +
              " paragraphFontSize " + std::to_string(paragraphFontSize) + " paragraph " +
              std::to_string(paragraphIndex) + " element " + std::to_string(elementIndex));
    }
    return spacing + rowHeight;
}

void PageService::takeRowHeight(int height)
{
    // A row taller than a page goes on a fresh page as it is: breaking again
    // would only record empty pages with the same start.
    if (currentOverplusHeight < height && currentOverplusHeight < pageHeight) {
        pageBreak();
    }
    // Taller than a page, the row fills it by itself: the next row breaks.
    currentOverplusHeight -= height;
}

int PageService::rowRoom() const
{
    // The engine sets every line of a paragraph between the same insets,
    // after a line break as after a wrap.
    int room = rowWidth;
    for (int inset : {marginLeft, marginRight, paddingLeft, paddingRight}) {
        if (inset > 0) {
            room -= inset;
        }
    }
    return room;
}

void PageService::lineFeed()
{
    rowBegin = Place{paragraphIndex, elementIndex};
    rowFirst = -1;
    takeRowHeight(configFontSize + 5);
    ++rowsOnPage;
    currentOverplusWidth = rowRoom();
}

int PageService::addHeight(int height, const std::string*)
{
    height = bounded(height);
    if (currentOverplusHeight <= height) {
        pageBreak();
    }
    noteContent(firstUnplaced());
    currentOverplusHeight -= height;
    return currentOverplusHeight;
}

void PageService::insertEndOfSectionParagraph()
{
    if (!pageEmpty) {
        return;
    }
    if (pageMap != nullptr && !pageLimitReached) {
        int paragraph = paragraphIndex;
        int element = elementIndex;
        packableIndices(paragraph, element);
        std::lock_guard<std::mutex> guard(*tableLock);
        if (pageMap->find(pageIndex) == pageMap->end()) {
            (*pageMap)[pageIndex].setPosition(blockIndex, paragraph, element);
        }
    }
    currentOverplusHeight = pageHeight;
    currentOverplusWidth = rowWidth;
}

void PageService::insertPseudoEndOfSectionParagraph()
{
    pageBreak();
}

// ---- paragraphs, runs and styles ----

void PageService::startParagraph(int paragraph, TextType kind)
{
    headMarkElement = -1;
    squeezedRunEnd = -1;
    squeezedRunCarried = -1;
    overflowBreakElement = -1;
    windowCarried = -1;
    textStartWidths = CharWidthClass::Context();
    paragraphIndex = paragraph;
    paragraphTextType = kind;
    elementIndex = 0;
    rowHasText = false;
    paragraphEnded = false;
    traced = isDebug();
    if (pageStartsAfterParagraph) {
        // The page began after the previous paragraph's last element, so its
        // first element is this paragraph's first: a page start always names
        // an element of the block data.
        pageStartsAfterParagraph = false;
        recordPageIndex();
    }
}

void PageService::addParagraphStyle(const TextStyle* style)
{
    if (isHandle()) {
        return;
    }
    if (isNullParagraph) {
        // The previous paragraph received nothing: its reserved row is given back.
        currentOverplusHeight = NumService::clampToInt(static_cast<long long>(currentOverplusHeight) + firstRowReserve);
    }
    paragraphHasContent = false;
    if (restoreAtParagraphStart) {
        currentOverplusHeight = rowBreakHeight;
    }

    const int size = toPixel(style, TextStyle::FONT_SIZE, 0);
    paragraphFontSize = size > 0 ? size : configFontSize;
    fontSize = paragraphFontSize;
    fontSizeStack.push_back(fontSize);
    language = style != nullptr ? style->language : std::string();
    languageStack.push_back(language);
    rowFontHeight = fontSize;

    // The indent is always two characters wide, whatever length is given.
    textIndent = toPixel(style, TextStyle::TEXT_INDENT, fontSize) >= 1 ? 2 * (fontSize + wordSpace) : 0;
    marginLeft = toPixel(style, TextStyle::MARGIN_LEFT, fontSize);
    marginRight = toPixel(style, TextStyle::MARGIN_RIGHT, fontSize);
    marginTop = toPixel(style, TextStyle::MARGIN_TOP, fontSize);
    marginBottom = toPixel(style, TextStyle::MARGIN_BOTTOM, fontSize);
    paddingLeft = toPixel(style, TextStyle::PADDING_LEFT, fontSize);
    paddingRight = toPixel(style, TextStyle::PADDING_RIGHT, fontSize);

    consumeMargin(marginTop);
    if (currentOverplusHeight < rowFontHeight && currentOverplusHeight < pageHeight) {
        pageBreak();
    }

    const int lineHeight = toPixel(style, TextStyle::LINE_HEIGHT, paragraphFontSize);
    styleLineSpace = lineHeight > paragraphFontSize ? (lineHeight - paragraphFontSize) / 2 : 0;

    isNullParagraph = true;
    firstRowReserve = newRow(0);
    if (textIndent > 0) {
        currentOverplusWidth -= 2 * (wordSpace + fontSize);
    }
    ++elementIndex;
    if (traced) {
        trace("paragraph start: margins " + std::to_string(marginTop) + "/" + std::to_string(marginBottom) +
              " left " + std::to_string(currentOverplusHeight));
    }
}

void PageService::consumeMargin(int margin)
{
    // A negative margin gives height back, but never more than a page has.
    currentOverplusHeight = std::min(pageHeight, NumService::clampToInt(static_cast<long long>(currentOverplusHeight) - margin));
}

void PageService::endParagraph()
{
    if (isHandle()) {
        // A row was placed before its paragraph ends: a page that began at its
        // element 0 holds it.
        paragraphEnded = true;
        return;
    }
    if (restoreAtParagraphEnd) {
        // The paragraph's last row break fell at the end of its text, so the row
        // it opened stays empty: give it back. After a page break since then the
        // new page holds nothing else.
        currentOverplusHeight = restoreAtParagraphStart ? rowBreakHeight : pageHeight;
        restoreAtParagraphStart = false;
        restoreAtParagraphEnd = false;
    }
    placePendingImages(Placement::OwnRows);
    consumeMargin(marginBottom);
    marginTop = marginBottom = 0;
    if (pageStartAtCursor()) {
        // The page began after this paragraph's last element.
        pageStartsAfterParagraph = true;
    }
    paragraphEnded = true;
    if (traced) {
        trace("paragraph end: left " + std::to_string(currentOverplusHeight));
    }
}

void PageService::startTextType(TextType kind)
{
    if (isHandle()) {
        return;
    }
    placePendingImages(Placement::ByWidth);
    currentTextType = kind;
    carryPastRunStart(kind != LineBreakKind);
    ++elementIndex;
}

void PageService::carryPastRunStart(bool carried)
{
    headMarkElement = carried && headMarkElement == elementIndex ? elementIndex + 1 : -1;
    squeezedRunCarried = carried && squeezedRunCarried == elementIndex ? elementIndex + 1 : -1;
    windowCarried = carried && windowCarried == elementIndex ? elementIndex + 1 : -1;
}

void PageService::endTextType()
{
    if (isHandle() || fontSizeStack.empty()) {
        return;
    }
    fontSizeStack.pop_back();
    languageStack.pop_back();
    if (!fontSizeStack.empty()) {
        fontSize = fontSizeStack.back();
        language = languageStack.back();
        if (fontSize > rowFontHeight) {
            rowFontHeight = fontSize;
        }
    }
}

void PageService::addStyle(const TextStyle* style)
{
    if (isHandle()) {
        return;
    }
    const int size = toPixel(style, TextStyle::FONT_SIZE, 0);
    fontSize = size > 0 ? size : paragraphFontSize;
    if (!paragraphHasContent && textIndent > 0) {
        // The first row's indent follows the run's font size.
        currentOverplusWidth =
            NumService::clampToInt(static_cast<long long>(currentOverplusWidth) + textIndent - 2LL * (fontSize + wordSpace));
    }
    styleWidth = toPixel(style, TextStyle::WIDTH, 0);
    styleHeight = toPixel(style, TextStyle::HEIGHT, 0);
    fontSizeStack.push_back(fontSize);
    if (style != nullptr && !style->language.empty()) {
        language = style->language;
    }
    languageStack.push_back(language);

    if (currentTextType == LineBreakKind) {
        // A row that overflow ended right before this break (nothing between
        // them) already is the line the break asks for, as the engine passes
        // over a break that follows its line's end; after any text the break
        // ends that text's row.
        const bool atOverflow = overflowBreakElement == elementIndex - 1;
        if (atOverflow && pageStartParagraph == paragraphIndex && pageStartElement == overflowBreakElement) {
            // The page the overflow opened begins after the break, where the
            // engine's next line does.
            recordPageStart(paragraphIndex, elementIndex);
        }
        ++elementIndex;
        if (!atOverflow) {
            lineFeed();
        }
        overflowBreakElement = -1;
        return;
    }
    if (fontSize > rowFontHeight) {
        currentOverplusHeight -= fontSize - rowFontHeight;
        rowFontHeight = fontSize;
        // The row grown taller no longer fits: a row with text begins the next
        // page whole, as the engine lays it out, unless it is the page's first
        // row, which no page holds better; waiting images open it themselves.
        const bool wholeRow = rowHasText;
        if (currentOverplusHeight < fontSize && (!wholeRow || !pageStartsFrom(rowBegin.paragraph, rowBegin.element))) {
            if (wholeRow) {
                pageBreakAt(rowBegin.paragraph, rowBegin.element);
            } else {
                pageBreak();
            }
            currentOverplusHeight -= lineSpace + rowFontHeight;
        }
    }
    carryPastRunStart(true);
    ++elementIndex;
}

void PageService::addPageStyle(const TextStyle* style)
{
    if (style != nullptr && !style->backgroundImage.empty()) {
        pageEmpty = false;
        noteContent(firstUnplaced());
    }
}

int PageService::toPixel(const TextStyle* style, TextStyle::Style key, int base) const
{
    const TextStyle::Unit* unit = style != nullptr ? style->getUnit(key) : nullptr;
    if (unit == nullptr) {
        return 0;
    }
    return bounded(TextStyle::getValueBySizeUnit(unit->value, unit->unit, base != 0 ? base : configFontSize, scale,
                                                 configFontSize));
}

// ---- images ----

void PageService::addImage(const ReaderImageSizeHY* size)
{
    if (isHandle() || size == nullptr) {
        return;
    }
    paragraphHasContent = true;
    isNullParagraph = false;
    if (placeLoneFirstImage()) {
        releasePendingImages();
        return;
    }
    ReaderImageSizeHY image = *size;
    boundImage(image);
    if (traced) {
        trace("image " + std::to_string(image.width) + " x " + std::to_string(image.height));
    }
    if (rowHasText) {
        textImage(image);
    } else {
        pendingImages.push_back(PendingImage{image, Place{paragraphIndex, elementIndex}});
        ++elementIndex;
    }
}

bool PageService::placeLoneFirstImage()
{
    if (!isFirstContentElement) {
        return false;
    }
    // The book opens with an image: it fills the first page by itself and the
    // next page starts right after it.
    noteContent(Place{paragraphIndex, elementIndex});
    ++elementIndex;
    pageBreak();
    isFirstContentElement = false;
    return true;
}

void PageService::placePendingImages(Placement placement)
{
    for (placingImage = 0; placingImage < pendingImages.size(); ++placingImage) {
        ReaderImageSizeHY& image = pendingImages[placingImage].size;
        if (placement == Placement::OwnRows || (placement == Placement::ByWidth && image.width >= rowWidth)) {
            placeOnOwnRows(image);
            continue;
        }
        const Place& place = pendingImages[placingImage].place;
        if (placement == Placement::InRow && currentOverplusHeight < lineSpace + image.height &&
            !pageStartsFrom(place.paragraph, place.element)) {
            pageBreak();
        }
        placeInRow(image);
    }
    releasePendingImages();
}

void PageService::placeOnOwnRows(ReaderImageSizeHY& image)
{
    // A page that shows nothing yet is as much room as the image can get: a
    // break would only leave it blank.
    const bool pageBlank = !pageHoldsContent();
    const Place at = prepareImage(image);
    // The new page starts one element before the image: at its own style.
    const int styleElement = std::max(at.element - 1, 0);
    if (image.height > currentOverplusHeight) {
        if (!pageBlank && !pageStartsFrom(at.paragraph, styleElement)) {
            pageBreakAt(at.paragraph, styleElement);
        }
        if (image.height >= pageHeight) {
            // It fills that page; the next one starts right after it.
            pageBreakAt(at.paragraph, at.element + 1);
            pageEmpty = false;
            currentOverplusWidth = rowWidth;
            return;
        }
    }
    currentOverplusHeight -= image.height + lineSpace;
    pageEmpty = false;
    currentOverplusWidth = rowWidth;
}

void PageService::textImage(ReaderImageSizeHY& image)
{
    placeInRow(image);
    ++elementIndex;
}

void PageService::placeInRow(ReaderImageSizeHY& image)
{
    if (styleWidth > 0) {
        image.width = styleWidth;
    }
    if (styleHeight > 0) {
        image.height = styleHeight;
    }
    const Place at = prepareImage(image);
    if (image.height > currentOverplusHeight) {
        // An image that joins what its row holds takes the whole row to the
        // next page, as the engine lays the row out, unless the row is the
        // page's first; one that begins a row opens the page itself. A page
        // that starts there already is as much room as it can get.
        const bool joinsRow = rowFirst >= 0 && rowFirst < at.element && currentOverplusWidth >= image.width &&
                              rowsOnPage > 1;
        const Place opens = joinsRow ? rowBegin : at;
        if (!pageStartsFrom(opens.paragraph, opens.element)) {
            pageBreakAt(opens.paragraph, opens.element);
        }
    }
    currentOverplusWidth -= image.width;
    if (currentOverplusWidth < 0) {
        newRow(image.height > rowFontHeight ? image.height : 0);
        currentOverplusWidth -= image.width;
    }
    if (rowFirst < 0) {
        rowFirst = at.element;
    }
    currentOverplusHeight -= image.height + lineSpace;
}

PageService::Place PageService::prepareImage(ReaderImageSizeHY& image)
{
    boundImage(image);
    // The image now fills the row a break at the end of the text had opened.
    restoreAtParagraphStart = false;
    restoreAtParagraphEnd = false;
    const Place at = firstUnplaced();
    noteContent(at);
    return at;
}

// ---- line filling ----

void PageService::addData(const std::string& text, UnicodeUtil::Ucs4Char before, UnicodeUtil::Ucs4Char after)
{
    if (isHandle() || text.empty()) {
        return;
    }
    paragraphHasContent = true;
    pageEmpty = false;
    isNullParagraph = false;

    currentText = text;
    letterBeforeText = before;
    letterAfterText = after;
    const char* const data = text.data();
    const int n = static_cast<int>(text.size());
    const bool followsText = windowCarried == elementIndex;
    textStartElement = elementIndex;
    int position = followsText && squeezedRunEnd >= 0 && squeezedRunEnd == elementIndex ? settleSqueezedEnd(text)
                                                                                          : pullHeadMark(text);
    if (followsText && position == 0) {
        position = gapBeforeWideText(text);
    }
    // The window goes on from the text before when only run starts and
    // styles came between, as the engine's line holds the characters of both,
    // and while hanging marks wait for the next text to settle them.
    if ((!followsText || position > 0) && headMarkElement != elementIndex) {
        clearWindow();
    }
    textStartElement = elementIndex;
    if (position == n) {
        // The text was the mark alone: the row the break opened stays empty.
        textStartWidths = widthContextAt(currentText, n);
        currentText = {};
        windowCarried = -1;
        return;
    }
    restoreAtParagraphStart = false;
    restoreAtParagraphEnd = false;
    textCounted = position;
    placePendingImages(Placement::InRow);
    // A row that holds no text yet begins with this text and keeps its first
    // character; one that does may pass the whole text on to the next row.
    rowStart = rowHasText ? -1 : position;
    rowStartElement = elementIndex;
    const bool showWords = traced && isShowWordInfo;
    // Every character is measured and counted, the last one included.
    while (position < n) {
        rowHasText = true;
        pageEmpty = false;
        const unsigned char lead = static_cast<unsigned char>(data[position]);
        if (isLineEnd(static_cast<char>(lead))) {
            // Each CR and each LF feeds a line of its own.
            do {
                noteContent(Place{paragraphIndex, elementIndex});
                ++position;
                ++elementIndex;
                textCounted = position;
                lineFeed();
            } while (position < n && isLineEnd(data[position]));
            rowStart = position;
            rowStartElement = elementIndex;
            continue;
        }
        const WordType kind = kindAt(text, position);
        if (kind == WideCell && !showWords) {
            const int run = wideRunThatFits(data, position, n);
            if (run > 0) {
                // Every character of the run takes the same width and none
                // overflows, so the run is counted at once; the window keeps
                // the last characters it would have seen one by one.
                for (int k = std::max(0, run - WindowSize); k < run; ++k) {
                    remember(position + 3 * k, 3, WideCell, elementIndex + k, fontSize + wordSpace);
                }
                if (rowFirst < 0) {
                    rowFirst = elementIndex;
                }
                position += 3 * run;
                elementIndex += run;
                noteContent(Place{paragraphIndex, elementIndex - 1});
                isFirstContentElement = false;
                currentOverplusWidth -= run * (fontSize + wordSpace);
                continue;
            }
        }
        const int length = charLength(lead, n - position);
        const int width = charWidth(position, length, kind);
        remember(position, length, kind, elementIndex, width);
        noteContent(Place{paragraphIndex, elementIndex});
        if (rowFirst < 0) {
            rowFirst = elementIndex;
        }
        position += length;
        elementIndex += UnicodeUtil::utf16Units(data + position - length, length);
        isFirstContentElement = false;
        currentOverplusWidth -= width;
        if (showWords) {
            trace("char " + std::string(data + position - length, static_cast<std::size_t>(length)) + " width " +
                  std::to_string(width) + " left " + std::to_string(currentOverplusWidth));
        }
        if (currentOverplusWidth < 0) {
            textCounted = position;
            position = breakRow(currentText, position);
            rowStart = position;
            rowStartElement = elementIndex;
        }
    }
    keepWindow();
    textStartWidths = widthContextAt(currentText, n);
    currentText = {};
}

int PageService::gapBeforeWideText(std::string_view text)
{
    // The engine gives a narrow character the word space when the next
    // character of its paragraph is wide, past run starts and styles too; the
    // text it ended could not tell.
    const WindowSlot& c = held(0);
    if (kindAt(text, 0) != WideCell || !c.earlier || (c.kind != OneByte && c.kind != TwoByte) ||
        !onRow(c)) {
        return 0;
    }
    window[newestSlot].width += wordSpace;
    currentOverplusWidth -= wordSpace;
    if (currentOverplusWidth >= 0) {
        return 0;
    }
    // It no longer fits: the row breaks at it as the engine's line does. A
    // text right after it goes on its run; after a run start the run ended.
    const int resume = elementIndex;
    const int after = endOf(c);
    const bool adjoining = after == resume;
    currentText = adjoining ? text : std::string_view();
    elementIndex = after;
    rowStart = -1;
    textCounted = 0;
    const int next = breakRow(currentText, 0);
    currentText = text;
    if (adjoining) {
        return next;
    }
    // The row's break stands before the run starts counted since; a mark
    // after them may still join the row.
    elementIndex = resume;
    squeezedRunCarried = squeezedRunEnd == after ? resume : -1;
    return pullHeadMark(text);
}

int PageService::wideRunThatFits(const char* data, int position, int n) const
{
    const int wide = fontSize + wordSpace;
    if (wide <= 0) {
        // Odd sizes take the path of one character at a time.
        return 0;
    }
    int left = currentOverplusWidth;
    int run = 0;
    for (int at = position;
         at + 3 <= n && static_cast<unsigned char>(data[at]) >= 0xE0 && kindAt(currentText, at) == WideCell && left >= wide;
         at += 3) {
        left -= wide;
        ++run;
    }
    return run;
}

int PageService::pullHeadMark(std::string_view text)
{
    const std::string_view mark = getStringFromData(text, 0);
    if (headMarkElement == elementIndex && checkRowHeadChar(mark)) {
        return settleHangingMarks(text);
    }
    // After a squeezed run end, only past the next run's start.
    const bool carried = squeezedRunCarried == elementIndex && squeezedRunEnd < elementIndex;
    const int rowEnd = squeezedRunEnd;
    headMarkElement = -1;
    squeezedRunEnd = -1;
    squeezedRunCarried = -1;
    if (!carried || !checkRowHeadChar(mark)) {
        return 0;
    }
    // The mark goes on the row the last text ended, as the engine, which
    // sees no boundary between the two texts, pulls it there; a page that
    // began at the mark (or at the run start before it) begins after it.
    joinBrokenRow(1, pageStartParagraph == paragraphIndex && pageStartElement == rowEnd);
    return static_cast<int>(mark.size());
}

void PageService::joinBrokenRow(int marks, bool pageAtRow)
{
    elementIndex += marks;
    rowBegin = Place{paragraphIndex, elementIndex};
    if (pageAtRow) {
        recordPageStart(paragraphIndex, elementIndex);
    }
}

int PageService::settleHangingMarks(std::string_view text)
{
    const bool pageAtRow = pageStartParagraph == paragraphIndex && pageStartElement == hangingRowEnd;
    int overhang = hangingOverhang;
    headMarkElement = -1;
    squeezedRunEnd = -1;
    squeezedRunCarried = -1;
    int at = 0;
    int marks = 0;
    int marksWidth = 0;
    for (std::string_view m = getStringFromData(text, 0); !m.empty() && checkRowHeadChar(m);
         m = getStringFromData(text, at)) {
        const int width = engineWidth(m, kindAt(text, at) == WideCell);
        overhang += width;
        if (overhang > paragraphFontSize) {
            break;
        }
        marksWidth += width;
        at += static_cast<int>(m.size());
        ++marks;
    }
    if (overhang > paragraphFontSize) {
        // None hangs: the last character before them that is no mark goes
        // down with them and the marks between, as the engine lays out the
        // row; a letter that ends a word breaks it where its dictionary
        // allows.
        const auto lastBeforeMarks = [&](int back) {
            while (held(back).earlier && checkRowHeadChar(textOf(held(back)))) {
                ++back;
            }
            return back;
        };
        int back = lastBeforeMarks(0);
        if (back > 0 && isSpace(textOf(held(back))) && held(back - 1).kind == WideCell) {
            // Full-width marks after a space take the character before it down.
            back = lastBeforeMarks(back + 1);
        }
        const WindowSlot& last = held(back);
        if (last.earlier && last.element > hangingRowBegin && keptInARow(back)) {
            const WindowSlot& before = held(back + 1);
            const bool inWord = before.earlier && endOf(before) == last.element &&
                                UnicodeUtil::isWordLetter(std::string(textOf(before))) &&
                                UnicodeUtil::isWordLetter(std::string(textOf(last)));
            // After a space narrow marks begin a word, which goes down without it.
            const bool word = back > 0 && isSpace(textOf(last)) && held(back - 1).kind != WideCell;
            // The row's room where that letter begins: back from the marks'
            // end, the first mark at the engine's width.
            int room = hangingMarksWidth - hangingOverhang + engineWidth(textOf(held(0)), held(0).kind == WideCell);
            for (int k = 1; k <= back; ++k) {
                room += held(k).width;
            }
            const int down = inWord ? wordBreakCarry(text, 0, back, hangingRowFirst, hangingLanguage, room)
                             : word ? back
                                    : back + 1;
            if (beginRowWithHeld(down, hangingRowBegin, hangingMarksWidth, pageAtRow)) {
                return 0;
            }
        }
        // Nothing before the marks can go down (they began the row): the
        // first mark hangs alone.
        at = static_cast<int>(getStringFromData(text, 0).size());
        marks = 1;
    }
    joinBrokenRow(marks, pageAtRow);
    if (overhang <= paragraphFontSize && at == static_cast<int>(text.size())) {
        // This text is marks that all hang: the engine's run of marks may go
        // on in the next text, which settles them with the marks before
        // (those of this text kept as width after the one that overflowed).
        headMarkElement = elementIndex;
        hangingRowEnd = elementIndex;
        hangingOverhang = overhang;
        hangingMarksWidth += marksWidth;
    }
    return at;
}

int PageService::breakRow(std::string_view text, int position)
{
    const int n = static_cast<int>(text.size());
    int next = position;
    carriedFrom = -1;
    carriedWidth = 0;
    if (!nextRowHeadHandler(text, next, slotText(5)) && !rowTailHandler(next) && !englishTailHandler(text, next)) {
        moveToNextRow(next, 1);
    }
    if (rowStart >= 0 && next <= rowStart) {
        // The rules would leave this row empty (a row narrower than one
        // character, or a break moved back to the row's start): the row keeps
        // its first character, so filling always advances.
        const int first = charLength(static_cast<unsigned char>(text[rowStart]), n - rowStart);
        next = rowStart + first;
        elementIndex = rowStartElement + UnicodeUtil::utf16Units(text.data() + rowStart, first);
    }
    dropFilledAgain();
    rowBreakHeight = currentOverplusHeight;
    if (next >= n) {
        restoreAtParagraphStart = true;
        restoreAtParagraphEnd = true;
    }
    if (carriedFrom < 0) {
        overflowBreakElement = elementIndex;
        newRow(0);
        return next;
    }
    // The next row, and a page it opens, begins with characters of an
    // earlier text; this text is filled again after them.
    const int resume = elementIndex;
    elementIndex = carriedFrom;
    overflowBreakElement = elementIndex;
    newRow(0);
    rowFirst = carriedFrom;
    elementIndex = resume;
    currentOverplusWidth -= carriedWidth;
    return next;
}

bool PageService::nextRowHeadHandler(std::string_view text, int& position, std::string_view c)
{
    // A mark that begins code after a space is a word (a path ".", ".."):
    // it goes down whole rather than hang.
    if (!checkRowHeadChar(c) || (slot(5).kind != WideCell && onRow(4) && isSpace(slotText(4)) &&
                                 !Hyphenation::takesHyphen(language))) {
        return false;
    }
    // The marks that follow c hang past the row with it while they reach at
    // most one character cell past its edge, as the engine places them (at
    // their own widths, without the gap before wide text). When they reach
    // further none hangs: the character before c goes down with them, with
    // the marks between (")」。"); after a space narrow marks begin a word,
    // which goes down without it, and full-width marks take the character
    // before the space down.
    int overhang = -currentOverplusWidth - slot(5).width + engineWidth(c, slot(5).kind == WideCell);
    int next = position;
    int length = 0;
    int marks = 0;
    int marksWidth = 0;
    while (checkRowHeadNextWord(text, next, length)) {
        const int width = engineWidth(text.substr(static_cast<std::size_t>(next), static_cast<std::size_t>(length)),
                                      kindAt(text, next) == WideCell);
        overhang += width;
        marksWidth += width;
        if (overhang > paragraphFontSize) {
            const auto lastBeforeMarks = [&](int k) {
                while (k > 0 && onRow(k) && checkRowHeadChar(slotText(k))) {
                    --k;
                }
                return k;
            };
            int k = lastBeforeMarks(4);
            if (k > 0 && onRow(k) && isSpace(slotText(k)) && slot(k + 1).kind == WideCell) {
                k = lastBeforeMarks(k - 1);
            }
            if (onRow(k) && slot(k).element > rowBegin.element && !checkRowHeadChar(slotText(k))) {
                const bool inWord = k > 0 && onRow(k - 1) && endOf(slot(k - 1)) == slot(k).element &&
                                    UnicodeUtil::isWordLetter(std::string(slotText(k - 1))) &&
                                    UnicodeUtil::isWordLetter(std::string(slotText(k)));
                if (inWord) {
                    // That letter ends a word: the word breaks as the engine breaks it.
                    breakWord(text, position, k);
                } else {
                    const bool word = isSpace(slotText(k)) && slot(k + 1).kind != WideCell;
                    moveToNextRow(position, WindowSize - k - (word ? 1 : 0));
                }
                return true;
            }
            return false;
        }
        next += length;
        ++marks;
    }
    elementIndex += marks;
    if (next == static_cast<int>(text.size())) {
        // The marks may go on in the next text, with no element between: it
        // settles whether they hang.
        headMarkElement = elementIndex;
        hangingRowEnd = elementIndex;
        hangingOverhang = overhang;
        hangingMarksWidth = marksWidth;
        hangingRowBegin = rowBegin.element;
        hangingRowFirst = rowFirst;
        hangingLanguage = language;
    }
    position = next;
    return true;
}

bool PageService::rowTailHandler(int& position)
{
    if (!onRow(4) || !checkRowTailChar(slotText(4))) {
        return false;
    }
    moveToNextRow(position, onRow(3) && checkRowTailChar(slotText(3)) ? 3 : 2);
    return true;
}

bool PageService::englishTailHandler(std::string_view text, int& position)
{
    const WordType kind = slot(5).kind;
    if (isSpace(slotText(5))) {
        // A full-width closing mark after the space never begins a row: the
        // marks hang as after the row's last character, the space taking no
        // place, or that character goes down with them, as the engine lays
        // the row out. When nothing can go down the first mark hangs alone.
        const std::string_view mark = getStringFromData(text, position);
        if (mark.empty() || kindAt(text, position) != WideCell || !checkRowHeadChar(mark)) {
            return true;
        }
        const int width = engineWidth(mark, true);
        currentOverplusWidth += slot(5).width - width;
        remember(position, static_cast<int>(mark.size()), WideCell, elementIndex, width);
        position += static_cast<int>(mark.size());
        ++elementIndex;
        nextRowHeadHandler(text, position, mark);
        return true;
    }
    if (kind == WideCell || kind == FourByte) {
        return false;
    }
    // A Latin word after wide text moves to the next row whole; a closing
    // mark right after the wide character stays with it, and the row breaks
    // after the mark (below), not before the wide character.
    for (int k = 4; k >= 0 && onRow(k); --k) {
        if (slot(k).kind == WideCell &&
            (k == 4 || (slot(k + 1).kind != WideCell && !checkRowHeadChar(slotText(k + 1))))) {
            // An opening mark before the run goes down with it.
            int t = k;
            while (t >= 0 && onRow(t) && checkRowTailChar(slotText(t))) {
                --t;
            }
            moveToNextRow(position, 5 - t);
            return true;
        }
    }
    // Otherwise break after the last space or punctuation mark close behind.
    for (int k = 4; k >= 1 && onRow(k); --k) {
        const std::string_view c = slotText(k);
        if (isSpace(c) || checkRowHeadChar(c)) {
            moveToNextRow(position, 5 - k);
            return true;
        }
    }
    // The row ends inside a run of narrow characters of any alphabet, as the
    // engine lays it out: the run's last one to three characters, and the
    // last letter of a word before a space or a wide character, stay on the
    // row when only the gap before wide text after them does not fit (a
    // letter never passes the row's edge); a longer word breaks where its
    // dictionary allows, the engine's hyphen in place of its letter on the row.
    const std::string_view s1 = getStringFromData(text, position);
    const int afterS1 = position + static_cast<int>(s1.size());
    const std::string_view s2 = getStringFromData(text, afterS1);
    const int afterS2 = afterS1 + static_cast<int>(s2.size());
    const std::string_view s3 = getStringFromData(text, afterS2);
    // The engine places the kept characters at their own widths, without the
    // gap before wide text.
    const bool wideNext = !s1.empty() && kindAt(text, position) == WideCell;
    const int overhang = -currentOverplusWidth - (wideNext ? wordSpace : 0);
    bool skip = false;
    const WordType kinds[2] = {s1.empty() ? NoWord : kindAt(text, position), s2.empty() ? NoWord : kindAt(text, afterS1)};
    const std::array<int, 2> ownWidths = {s1.empty() ? 0 : engineWidthAt(text, position, kinds[0] == WideCell),
                                          s2.empty() ? 0 : engineWidthAt(text, afterS1, kinds[1] == WideCell)};
    const int kept = squeezedAfter(overhang, {s1, s2, s3}, kinds, ownWidths, skip);
    if (kept >= 0) {
        for (int k = 0; k < kept; ++k) {
            const std::string_view c = k == 0 ? s1 : s2;
            remember(k == 0 ? position : afterS1, static_cast<int>(c.size()), kinds[k], elementIndex + k, ownWidths[k]);
        }
        const int extra = kept + (skip ? 1 : 0);
        elementIndex += extra;
        position = extra == 0 ? position : extra == 1 ? afterS1 : afterS2;
        if (!skip && position >= static_cast<int>(text.size())) {
            // The run ends here: a mark that begins the next run stays on
            // this row, as the engine keeps it past the run's start. A text
            // that follows with no element between continues the run, and
            // settles the break.
            squeezedRunEnd = elementIndex;
            squeezedRunCarried = elementIndex;
            squeezedOverhang = overhang;
            squeezedKept = kept;
            squeezedRowBegin = rowBegin.element;
            squeezedRowFirst = rowFirst;
            squeezedLanguage = language;
        }
        return true;
    }
    const bool inWord = UnicodeUtil::isWordLetter(std::string(slotText(4))) &&
                        UnicodeUtil::isWordLetter(std::string(slotText(5)));
    if (inWord && !slot(5).earlier) {
        breakWord(text, position);
    } else {
        moveToNextRow(position, inWord ? 2 : 1);
    }
    return true;
}

void PageService::breakWord(std::string_view text, int& position, int cSlot)
{
    const int cBack = WindowSize - 1 - cSlot;
    int room = currentOverplusWidth;
    for (int back = 0; back <= cBack; ++back) {
        room += held(back).width;
    }
    moveToNextRow(position, wordBreakCarry(text, position, cBack, rowFirst, language, room));
}

int PageService::wordBreakCarry(std::string_view text, int from, int cBack, int rowStartsAt,
                                const std::string& wordLanguage, int roomAtC)
{
    static_assert(HistorySize > Hyphenation::MaxWordSide + WindowSize, "a word's letters and marks are kept");
    const auto isLetter = [](std::string_view c) { return UnicodeUtil::isWordLetter(std::string(c)); };
    const WindowSlot& c = held(cBack);
    // The letters before c, nearest first.
    std::vector<std::string> letters;
    for (int back = cBack + 1; static_cast<int>(letters.size()) <= Hyphenation::MaxWordSide; ++back) {
        const WindowSlot& s = held(back);
        if (s.kind == NoWord || s.element != c.element - 1 - static_cast<int>(letters.size()) ||
            !isLetter(textOf(s))) {
            break;
        }
        letters.emplace_back(textOf(s));
    }
    std::reverse(letters.begin(), letters.end());
    const int fits = static_cast<int>(letters.size());
    const auto afterFull = [&] { return static_cast<int>(letters.size()) - fits > Hyphenation::MaxWordSide; };
    // c and the letters after it, kept ones first.
    bool goesOn = true;
    for (int back = cBack; back >= 0 && goesOn && !afterFull(); --back) {
        const WindowSlot& s = held(back);
        goesOn = s.element == c.element + cBack - back && isLetter(textOf(s));
        if (goesOn) {
            letters.emplace_back(textOf(s));
        }
    }
    for (int at = from; goesOn && at < static_cast<int>(text.size()) && !afterFull();) {
        const std::string_view letter = getStringFromData(text, at);
        goesOn = isLetter(letter);
        if (goesOn) {
            letters.emplace_back(letter);
            at += static_cast<int>(letter.size());
        }
    }
    if (fits == 0) {
        // The letter before lies in a run the engine sees apart: c goes down.
        return cBack + 1;
    }
    // Too long for a dictionary: the line's last letter gives way to the hyphen.
    const bool tooLong = fits > Hyphenation::MaxWordSide || afterFull();
    const int firstElement = c.element - fits;
    const int firstOnRow = std::clamp(rowStartsAt - firstElement, 0, fits);
    // The characters right before the word: a part of a path, an address
    // or an option breaks at its own separators only.
    const int wordBack = cBack + fits + 1;
    const auto before = [&](int k) {
        const WindowSlot& s = held(wordBack + k);
        return s.kind != NoWord && s.element == firstElement - 1 - k ? std::string(UnicodeUtil::laidOutAs(textOf(s)))
                                                                     : std::string();
    };
    const bool name = Hyphenation::isNamePart(before(1), before(0));
    // The engine's hyphen begins where the letter after the break began.
    const int hyphen = engineWidth("-", false);
    const auto hyphenFits = [&](int at) {
        int room = roomAtC;
        for (int back = cBack + 1; back <= cBack + fits - at; ++back) {
            room += held(back).width;
        }
        return hyphen <= room;
    };
    const int b =
        Hyphenation::fittingBreak(letters, name ? std::string(Hyphenation::NoLanguage) : wordLanguage, fits, firstOnRow,
                                  rowStartsAt >= firstElement, tooLong, hyphenFits);
    int down = fits - b + 1 + cBack;
    if (b == 0) {
        // The word goes down whole, with an option's dashes or the opening
        // marks right before it.
        const int dashes = Hyphenation::optionDashes(before(2), before(1), before(0));
        for (int k = 0; k < dashes && onRow(held(down)); ++k) {
            ++down;
        }
        while (onRow(held(down)) && checkRowTailChar(textOf(held(down)))) {
            ++down;
        }
    }
    return down;
}

int PageService::squeezedAfter(int overhang, const std::array<std::string_view, 3>& after, const WordType (&kinds)[2],
                               const std::array<int, 2>& widths, bool& skip)
{
    const std::string_view s1 = after[0];
    const std::string_view s2 = after[1];
    const std::string_view s3 = after[2];
    int keep = 0;
    skip = false;
    if (s1.empty()) {
        keep = 1;
    } else if (s2.empty()) {
        keep = 2;
    } else if (s3.empty()) {
        keep = 3;
    } else if (isSpace(s1) && !(kinds[1] == WideCell && checkRowHeadChar(s2))) {
        // Not before a full-width closing mark, which would begin the next row.
        keep = 1;
        skip = true;
    } else if (kinds[0] == WideCell && !checkRowHeadChar(s1)) {
        // Wide text after the word begins the next row; a closing mark may not.
        keep = 1;
    }
    for (int k = 1; k < keep; ++k) {
        overhang += widths[static_cast<std::size_t>(k - 1)];
    }
    // Letters never pass the row's edge; only the gap before wide text after
    // them may not fit.
    if (keep > 0 && overhang <= 0) {
        return keep - 1;
    }
    skip = false;
    return -1;
}

int PageService::settleSqueezedEnd(std::string_view text)
{
    const int rowEnd = squeezedRunEnd;
    const int overhang = squeezedOverhang;
    const int keptBefore = squeezedKept;
    headMarkElement = -1;
    squeezedRunEnd = -1;
    squeezedRunCarried = -1;
    // The window's newest: the character that overflowed (Wc), then the ones
    // kept after it. The engine sees them and this text as one run.
    const int c = 5 - keptBefore;
    std::array<std::string_view, 3> after;
    WordType kinds[2] = {NoWord, NoWord};
    std::array<int, 2> ownWidths{};
    std::array<int, 3> ends{};  // bytes of this text up to and with each
    int at = 0;
    for (int k = 0; k < 3; ++k) {
        if (c + 1 + k <= 5) {
            after[k] = slotText(c + 1 + k);
            if (k < 2) {
                kinds[k] = slot(c + 1 + k).kind;
                ownWidths[static_cast<std::size_t>(k)] = after[k].empty() ? 0 : engineWidthOf(slot(c + 1 + k));
            }
            continue;
        }
        after[k] = getStringFromData(text, at);
        if (k < 2 && !after[k].empty()) {
            kinds[k] = kindAt(text, at);
            ownWidths[static_cast<std::size_t>(k)] = engineWidthAt(text, at, kinds[k] == WideCell);
        }
        at += static_cast<int>(after[k].size());
        ends[k] = at;
    }
    const bool pageAtRow = pageStartParagraph == paragraphIndex && pageStartElement == rowEnd;
    bool skip = false;
    const int kept = squeezedAfter(overhang, after, kinds, ownWidths, skip);
    const int stay = kept + (skip ? 1 : 0) - keptBefore;
    if (kept >= 0 && stay >= 0) {
        // The first characters of this text stay on the broken row too (a
        // space there is passed over).
        if (stay == 0) {
            return 0;
        }
        elementIndex += stay;
        rowBegin = Place{paragraphIndex, elementIndex};
        if (pageAtRow) {
            recordPageStart(paragraphIndex, elementIndex);
        }
        return ends[keptBefore + stay - 1];
    }
    // Characters kept past the edge go down after all: those after what the
    // engine keeps, or the one that overflowed too; when it and the letter
    // before it are letters, the engine breaks their word where its
    // dictionary allows, which may carry the whole word down. The new row
    // begins with them.
    int down = keptBefore - kept;
    if (kept < 0) {
        const bool inWord = UnicodeUtil::isWordLetter(std::string(slotText(c - 1))) &&
                            UnicodeUtil::isWordLetter(std::string(slotText(c)));
        const WindowSlot& overflowed = held(keptBefore);
        const int room = engineWidthOf(overflowed) - overhang;
        down = inWord ? wordBreakCarry(text, 0, keptBefore, squeezedRowFirst, squeezedLanguage, room)
                      : keptBefore + 1;
    }
    beginRowWithHeld(down, squeezedRowBegin, 0, pageAtRow);
    return 0;
}

bool PageService::beginRowWithHeld(int down, int brokenRowBegin, int widthAfter, bool pageAtRow)
{
    int first = -1;
    int width = widthAfter;
    for (int back = 0; back < down && held(back).earlier && held(back).element > brokenRowBegin; ++back) {
        first = held(back).element;
        width += held(back).width;
    }
    if (first < 0) {
        return false;
    }
    currentOverplusWidth -= width;
    rowBegin = Place{paragraphIndex, first};
    rowFirst = first;
    rowHasText = true;
    if (pageAtRow) {
        recordPageStart(paragraphIndex, first);
    }
    return true;
}

bool PageService::checkRowHeadChar(std::string_view c) const
{
    return std::find(notRowHeadChars.begin(), notRowHeadChars.end(), c) != notRowHeadChars.end();
}

bool PageService::checkRowTailChar(std::string_view c) const
{
    return std::find(notRowTailChars.begin(), notRowTailChars.end(), c) != notRowTailChars.end();
}

bool PageService::checkRowHeadNextWord(std::string_view text, int position, int& length) const
{
    const std::string_view c = getStringFromData(text, position);
    length = static_cast<int>(c.size());
    return !c.empty() && checkRowHeadChar(c);
}

std::string_view PageService::getStringFromData(std::string_view text, int position)
{
    const int n = static_cast<int>(text.size());
    if (position < 0 || position >= n) {
        return {};
    }
    return text.substr(static_cast<std::size_t>(position),
                       static_cast<std::size_t>(charLength(static_cast<unsigned char>(text[position]), n - position)));
}

void PageService::backWord(int position, int length, WordType kind)
{
    newestSlot = (newestSlot + 1) % HistorySize;
    window[newestSlot] = WindowSlot{};
    window[newestSlot].position = position;
    window[newestSlot].length = length;
    window[newestSlot].kind = kind;
    slotsHeld = std::min(slotsHeld + 1, HistorySize);
    windowHeld = std::min(windowHeld + 1, WindowSize);
}

void PageService::remember(int position, int length, WordType kind, int element, int width)
{
    // Characters of an earlier text are still kept at this text's start only
    // when run starts and styles alone came between.
    const bool pastRunStart = element == textStartElement && held(0).earlier;
    backWord(position, length, kind);
    window[newestSlot].element = element;
    window[newestSlot].width = width;
    window[newestSlot].pastRunStart = pastRunStart;
}

bool PageService::keptInARow(int back) const
{
    for (int k = 0; k < back; ++k) {
        if (endOf(held(k + 1)) != held(k).element && !held(k).pastRunStart) {
            return false;
        }
    }
    return true;
}

std::string_view PageService::textOf(const WindowSlot& s) const
{
    if (s.kind == NoWord) {
        return {};
    }
    if (s.earlier) {
        return std::string_view(s.bytes.data(), static_cast<std::size_t>(s.length));
    }
    if (static_cast<std::size_t>(s.position + s.length) > currentText.size()) {
        return {};
    }
    return currentText.substr(static_cast<std::size_t>(s.position), static_cast<std::size_t>(s.length));
}

bool PageService::onRow(const WindowSlot& s) const
{
    // A character of an earlier text counts while the current row holds it.
    return s.kind != NoWord && (!s.earlier || (rowBegin.paragraph == paragraphIndex && s.element >= rowBegin.element));
}

void PageService::clearWindow()
{
    slotsHeld = 0;
    windowHeld = 0;
}

void PageService::keepWindow()
{
    // The text goes away after this call: its characters kept keep their own
    // bytes, for a text that continues the row.
    for (int back = 0; back < slotsHeld; ++back) {
        WindowSlot& s = window[(newestSlot + HistorySize - back) % HistorySize];
        if (s.kind == NoWord || s.earlier) {
            continue;
        }
        if (static_cast<std::size_t>(s.position + s.length) > currentText.size()) {
            s = WindowSlot{};
            continue;
        }
        std::copy_n(currentText.data() + s.position, s.length, s.bytes.begin());
        // The rules' window is all a text that goes on the row asks the width of.
        s.joinedWidth = back < WindowSize && s.kind == TwoByte && platformType != Android
                            ? joinedWidth(currentText, s.position, s.length)
                            : -1;
        s.earlier = true;
    }
    windowCarried = elementIndex;
}

void PageService::moveToNextRow(int& position, int count)
{
    // The oldest character that moves; one of an earlier text moves only when
    // it is not the first of its row, so the row keeps something.
    int oldest = -1;
    for (int back = 0; back < count; ++back) {
        const WindowSlot& s = held(back);
        if (!onRow(s) || (s.earlier && s.element <= rowBegin.element)) {
            break;
        }
        oldest = back;
    }
    if (oldest < 0) {
        return;
    }
    const WindowSlot& first = held(oldest);
    if (first.earlier) {
        // This text is filled again from its start, after the characters of
        // the earlier one that go down with it.
        carriedFrom = first.element;
        for (int back = oldest; back >= 0 && held(back).earlier; --back) {
            carriedWidth += held(back).width;
        }
        position = 0;
        elementIndex = textStartElement;
    } else {
        position = first.position;
        elementIndex = first.element;
    }
}

void PageService::dropFilledAgain()
{
    // The characters kept stay in reading order: those of this text from the
    // next row's start on are pushed again when they are filled again.
    while (held(0).kind != NoWord && !held(0).earlier && held(0).element >= elementIndex) {
        newestSlot = (newestSlot + HistorySize - 1) % HistorySize;
        --slotsHeld;
        windowHeld = std::max(windowHeld - 1, 0);
    }
}

int PageService::charWidth(int position, int length, WordType kind)
{
    const char* text = currentText.data() + position;
    // The gap between Latin and wide text.
    const int next = position + length;
    const int gap = next < static_cast<int>(currentText.size()) && static_cast<unsigned char>(currentText[next]) >= 0xE0 &&
                            kindAt(currentText, next) == WideCell
                        ? wordSpace
                        : 0;
    if (kind == TwoByte && platformType != Android) {
        const int joined = joinedWidth(currentText, position, length);
        if (joined >= 0) {
            return joined + gap;
        }
    }
    const std::string_view shown = UnicodeUtil::laidOutAs(std::string_view(text, static_cast<std::size_t>(length)));
    if (shown.data() != text) {
        text = shown.data();
        length = static_cast<int>(shown.size());
        kind = OneByte;
    }
    switch (kind) {
    case WideCell:
        return fontSize + wordSpace;
    case FourByte:
        logger->print(Tag, "不认识的字符 abc : " + std::string(text, static_cast<std::size_t>(length)));
        return (platformType == Android ? fontSize : widths.width(fontSize, text, length)) + wordSpace;
    case TwoByte:
        if (platformType == Android) {
            const int code = length == 2 ? ((text[0] & 0x1F) << 6) | (text[1] & 0x3F) : (text[0] & 0xFF);
            return getCharWidth(fontSize, code) + gap;
        }
        return widths.width(fontSize, text, length) + gap;
    default:
        return (platformType == Android ? getCharWidth(fontSize, static_cast<unsigned char>(text[0]))
                                        : widths.width(fontSize, text, length)) +
               gap;
    }
}

int PageService::engineWidth(std::string_view c, bool wide)
{
    c = UnicodeUtil::laidOutAs(c);
    return wide ? fontSize : widths.width(fontSize, c.data(), static_cast<int>(c.size()));
}

int PageService::engineWidthAt(std::string_view text, int position, bool wide)
{
    const std::string_view c = getStringFromData(text, position);
    const int joined = wide || platformType == Android ? -1 : joinedWidth(text, position, static_cast<int>(c.size()));
    return joined >= 0 ? joined : engineWidth(c, wide);
}

int PageService::engineWidthOf(const WindowSlot& s)
{
    if (!s.earlier) {
        return engineWidthAt(currentText, s.position, s.kind == WideCell);
    }
    return s.joinedWidth >= 0 ? s.joinedWidth : engineWidth(textOf(s), s.kind == WideCell);
}

int PageService::joinedWidth(std::string_view text, int position, int length)
{
    // Past the edges of the text being filled lie those of the texts around it.
    const bool filled = text.data() == currentText.data();
    const UnicodeUtil::Ucs4Char shown =
        ArabicJoining::measuredAt(text, static_cast<std::size_t>(position), static_cast<std::size_t>(length),
                                  filled ? letterBeforeText : 0, filled ? letterAfterText : 0);
    if (shown == ArabicJoining::Unchanged) {
        return -1;
    }
    if (shown == 0) {
        return 0;
    }
    char bytes[4];
    return widths.width(fontSize, bytes, UnicodeUtil::ucs4ToUtf8(bytes, shown));
}

CharWidthClass::Context PageService::widthContextAt(std::string_view text, int position) const
{
    // Reach characters back decide it, or the text's start and the context
    // the paragraph's text before this one left.
    const char* data = text.data();
    int start = position;
    for (int k = 0; start > 0 && k < CharWidthClass::Reach; ++k) {
        do {
            --start;
        } while (start > 0 && UnicodeUtil::isContinuation(static_cast<unsigned char>(data[start])));
    }
    // Only the text being filled goes on the paragraph's text before.
    const bool filled = text.data() == currentText.data();
    CharWidthClass::Context context = start == 0 && filled ? textStartWidths : CharWidthClass::Context();
    const int n = static_cast<int>(text.size());
    while (start < position) {
        UnicodeUtil::Ucs4Char c = ' ';
        const int length = charLength(static_cast<unsigned char>(data[start]), n - start);
        UnicodeUtil::firstChar(c, data + start, length);
        context = CharWidthClass::after(context, c);
        start += length;
    }
    return context;
}

PageService::WordType PageService::kindAt(std::string_view text, int position) const
{
    const int n = static_cast<int>(text.size());
    if (position < 0 || position >= n) {
        return NoWord;
    }
    const auto lead = static_cast<unsigned char>(text[static_cast<std::size_t>(position)]);
    const WordType kind = wordType(lead);
    if (kind != WideCell) {
        return kind;
    }
    UnicodeUtil::Ucs4Char c = ' ';
    const int length = charLength(lead, n - position);
    UnicodeUtil::firstChar(c, text.data() + position, length);
    const CharWidthClass::Width width = CharWidthClass::eastAsianWidth(c);
    if (width != CharWidthClass::Ambiguous) {
        return width == CharWidthClass::Wide ? WideCell : TwoByte;
    }
    const CharWidthClass::Context before = widthContextAt(text, position);
    CharWidthClass::Strong textAfter = CharWidthClass::NoText;
    if (CharWidthClass::needsTextAfter(before, language)) {
        // The first text of either kind after it in this text.
        int seen = 0;
        for (int at = position + length; at < n && seen < CharWidthClass::Reach && textAfter == CharWidthClass::NoText;
             ++seen) {
            const int l = charLength(static_cast<unsigned char>(text[static_cast<std::size_t>(at)]), n - at);
            UnicodeUtil::Ucs4Char next = ' ';
            UnicodeUtil::firstChar(next, text.data() + at, l);
            textAfter = CharWidthClass::strongOf(next);
            at += l;
        }
    }
    return CharWidthClass::isWide(c, before, language, textAfter) ? WideCell : TwoByte;
}

int PageService::getCharWidth(int size, int code) const
{
    const auto sizes = BookModel::CharWidthMap.find(size);
    if (sizes == BookModel::CharWidthMap.end()) {
        return size;
    }
    const auto found = sizes->second.find(code);
    return found != sizes->second.end() ? found->second : size;
}

PageService::WordType PageService::wordType(unsigned char lead)
{
    if (lead < 0xC0) {
        return OneByte;
    }
    if (lead < 0xE0) {
        return TwoByte;
    }
    return lead < 0xF0 ? WideCell : FourByte;
}

int PageService::charLength(unsigned char lead, int remaining)
{
    const int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, remaining);
}

// ---- cursor and diagnostics ----

const Position* PageService::getPosition() const
{
    if (pageMap == nullptr) {
        return nullptr;
    }
    const auto found = pageMap->find(pageIndex);
    return found != pageMap->end() ? &found->second : nullptr;
}

Position PageService::getCurrentPosition() const
{
    int paragraph = paragraphIndex;
    int element = elementIndex;
    packableIndices(paragraph, element);
    return Position(blockIndex, paragraph, element);
}

void PageService::getNowPosition(Position* position) const
{
    if (position == nullptr) {
        return;
    }
    int paragraph = paragraphIndex;
    int element = elementIndex;
    packableIndices(paragraph, element);
    position->setBlockIndex(blockIndex);
    position->setParagraphIndex(paragraph);
    position->setElementIndex(element);
}

void PageService::packableIndices(int& paragraph, int& element) const
{
    const int wanted = paragraph;
    paragraph = std::max(paragraph, 0);
    element = std::max(element, 0);
    if (paragraph > MaxParagraph) {
        // Past the last paragraph a position can name: the block's last position.
        paragraph = MaxParagraph;
        element = MaxElement;
    } else if (element > MaxElement) {
        // A paragraph longer than a position can count: its last nameable
        // element, so positions never reach into the next paragraph.
        element = MaxElement;
    } else {
        return;
    }
    if (!positionLimitLogged) {
        // Logged once per block.
        positionLimitLogged = true;
        logger->print(Tag, "paragraph too long for a position, paragraph : ", wanted);
    }
}

bool PageService::isHandle() const
{
    return isContainerKind(paragraphTextType);
}

bool PageService::isDebug() const
{
    return blockIndex == debugBlockIndex && startParagraphIndex <= paragraphIndex && paragraphIndex < endParagraphIndex;
}

bool PageService::isDebugPagraph() const
{
    return blockIndex == debugBlockIndex && paragraphIndex == startParagraphIndex;
}

bool PageService::isPrintElementContentDebug() const
{
    return debugBlockIndex == -1 && startParagraphIndex == -1;
}

void PageService::trace(const std::string& message) const
{
    logger->print(Tag, message);
}
