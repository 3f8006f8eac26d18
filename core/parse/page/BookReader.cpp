#include "core/parse/page/BookReader.h"

#include "core/foundation/block/TextModel.h"
#include "core/foundation/io/FSManager.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/text/ArabicJoining.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/parse/host/BookZipFileService.h"
#include "core/parse/host/LocalService.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/image/ImageService.h"
#include "core/parse/image/ImageSizeService.h"
#include "core/parse/image/ImageTypeService.h"
#include "core/parse/page/PageService.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <string_view>

namespace {

const char* const Tag = "BookReader";

// Bytes read from an image entry to tell its type and header size.
constexpr std::size_t ImageHeaderBytes = 30;

// The CSS keyword auto, as the style parser stores it.
bool isAuto(const TextStyle::Unit* unit)
{
    return unit != nullptr && unit->unit == TextStyle::PIXEL && unit->value == -100.0;
}

// side * (declared / base) in single precision, truncated, kept within
// 0 .. INT_MAX; base must be above 0.
int proportionalSide(int side, int declared, int base)
{
    const float scaled = static_cast<float>(side) * (static_cast<float>(declared) / static_cast<float>(base));
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled < static_cast<float>(INT_MAX) ? static_cast<int>(scaled) : INT_MAX;
}

constexpr TextType LineBreakKind = 8;

// Bytes of the character led by lead as the paginator steps through text (a
// stray continuation byte is one character), at most remaining.
std::size_t characterBytes(unsigned char lead, std::size_t remaining)
{
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, remaining);
}

// Whether a long paragraph may end after this character: a space or a mark
// that ends a sentence.
bool endsWordOrSentence(const char* character, std::size_t length)
{
    if (length == 1) {
        const char c = *character;
        return c == ' ' || c == '.' || c == '!' || c == '?';
    }
    // The full-width full stop, exclamation and question marks.
    const std::string_view text(character, length);
    return text == "\u3002" || text == "\uFF01" || text == "\uFF1F";
}

} // namespace

void BookReader::KeptStyle::keep(const TextStyle* style, bool paginated)
{
    set = true;
    null = style == nullptr;
    toPaginator = paginated;
    if (style != nullptr) {
        if (!copy) {
            copy = std::make_unique<TextStyle>();
        }
        copy->assign(*style);
    }
}

BookReader::BookReader(const std::string& dataFileName, bool isSaveData, BookModel* bookModel,
                       BookModel::AddressMap* addressPageIndexMap, std::vector<long long>* imageBlockIndexVector,
                       std::vector<long long>* imageBlockIndexPositionVector, ReadAreaConfig* readAreaConfig,
                       LocalService* localService, PageService* pageService, bool debug,
                       std::map<int, long long>* blockAddressTable, std::map<int, long long>* blockLengthTable)
    : debug(debug),
      dataFileName(dataFileName),
      isSaveData(isSaveData),
      bookModel(bookModel),
      addressPageIndexMap(addressPageIndexMap),
      imageBlockIndexVector(imageBlockIndexVector),
      imageBlockIndexPositionVector(imageBlockIndexPositionVector),
      readAreaConfig(readAreaConfig),
      localService(localService),
      pageService(pageService)
{
    init(blockAddressTable != nullptr ? blockAddressTable : bookModel->getBlockAddressTable(),
         blockLengthTable != nullptr ? blockLengthTable : bookModel->getBlockDataLengthTable());
}

BookReader::~BookReader() = default;

void BookReader::init(std::map<int, long long>* blockAddressTable, std::map<int, long long>* blockLengthTable)
{
    logger = LogInstanceProducer::Instance()->create();
    if (debug) {
        logger->print(Tag, "init start......");
    }
    paragraphIndex = -1;
    imageIndex = 0;
    hyperlinkIndex = 0;
    book = bookModel->getBook();
    zipFileService = std::make_unique<BookZipFileService>(book);
    imageService = std::make_unique<ImageService>(bookModel, readAreaConfig);
    if (isSaveData) {
        // Only blocks going to the data file under the model's own tables can
        // be read before they are done.
        const bool publishes = blockLengthTable == bookModel->getBlockDataLengthTable();
        textModel = std::make_unique<TextModel>(blockAddressTable, blockLengthTable, bookModel->getAddressTable(),
                                                dataFileName, &bookModel->getTableLock(),
                                                publishes ? bookModel->getBlockDataWrittenTable() : nullptr);
        if (debug) {
            logger->print(Tag, "this->textModel is new !!!");
        }
    }
    if (debug) {
        logger->print(Tag, "init end !!!");
    }
}

// ---- blocks ----

bool BookReader::setBlockIndex(int block)
{
    return setBlockIndex(block, nullptr);
}

bool BookReader::setBlockIndex(int block, BookModel::PageMap* pages)
{
    BookModel::PageMap* pageMap = pages;
    if (pageMap == nullptr) {
        std::lock_guard<std::mutex> guard(bookModel->getTableLock());
        auto found = bookModel->getBlockPageIndexMap()->find(block);
        if (found != bookModel->getBlockPageIndexMap()->end()) {
            pageMap = &found->second;
            // Until its end the block's last page is open, and until its data
            // is written none of its pages can be read: no query takes them
            // for whole pages. Data an earlier run wrote is there already.
            (*bookModel->getPaginatingBlocks())[block] =
                textModel ? BookModel::NoPageReadable : BookModel::EveryPageReadable;
        }
    }
    if (pageMap == nullptr) {
        blockFailureText = "no page map for block " + std::to_string(block);
        logger->print(Tag, "no page map for block ", block);
        return false;
    }
    blockIndex = block;
    blockPageMap = pageMap;
    ownPageMap = pages;
    anchorReached = false;
    stopped = false;
    imagesAtBlockStart = imageBlockIndexVector != nullptr ? imageBlockIndexVector->size() : 0;
    paragraphIndex = -1;
    imageIndex = 0;
    hyperlinkIndex = 0;
    paragraphOpen = false;
    clearRuns();
    clearTextBuffer();
    blockAddresses.clear();
    blockHandles.clear();
    if (!blocksBegun.insert(block).second) {
        blockRevisited = true;
    }
    if (textModel) {
        textModel->beginBlock(block);
    }
    pageService->holdPageRecords(anchor == Anchor::BreakAt);
    pageService->startBlock(block, pageMap, bookModel->getTableLock());
    return true;
}

void BookReader::resumeAt(const ResumePoint& point)
{
    replaying = false;
    paragraphIndex = point.paragraph - 1;
    imageIndex = point.image;
    hyperlinkIndex = point.hyperlink;
    paragraphOpen = false;
    clearRuns();
    clearTextBuffer();
    pageService->setContentSeen(point.contentSeen);
}

void BookReader::setAnchor(Anchor mode, int paragraph, int element)
{
    anchor = mode;
    anchorParagraph = paragraph;
    anchorElement = element;
    anchorReached = false;
    stopped = false;
}

void BookReader::checkAnchor(int paragraph, int element)
{
    if (anchor == Anchor::None || anchorReached) {
        return;
    }
    if (paragraph > anchorParagraph || (paragraph == anchorParagraph && element >= anchorElement)) {
        reachAnchor(paragraph, element);
    }
}

void BookReader::reachAnchor(int paragraph, int element)
{
    anchorReached = true;
    if (anchor == Anchor::BreakAt) {
        pageService->breakPageAt(paragraph, element);
    } else {
        stopped = true;
    }
}

std::size_t BookReader::anchorCut(const std::string& text) const
{
    if (anchor == Anchor::None || anchorReached || paragraphIndex != anchorParagraph) {
        return std::string::npos;
    }
    // Every UTF-16 unit is one element, as the paginator counts them.
    int element = pageService->getElementIndex();
    for (std::size_t at = 0; at < text.size();) {
        if (element >= anchorElement) {
            return at;
        }
        const std::size_t size = characterBytes(static_cast<unsigned char>(text[at]), text.size() - at);
        element += UnicodeUtil::utf16Units(text.data() + at, static_cast<int>(size));
        at += size;
    }
    return std::string::npos;
}

void BookReader::placeAnchorsBeforeAnchor(int pagesBefore)
{
    const std::unique_lock<std::mutex> guard = lockAnchors();
    for (const AnchorPlace& place : blockHandles) {
        if (place.handle->blockIndex != blockIndex) {
            continue;
        }
        const bool atAnchor = place.awaitingText || place.paragraph > anchorParagraph ||
                              (place.paragraph == anchorParagraph && place.element >= anchorElement);
        place.handle->pageIndex = atAnchor ? 0 : place.handle->pageIndex - pagesBefore;
    }
}

bool BookReader::restartBlock()
{
    const int block = blockIndex;
    {
        std::lock_guard<std::mutex> guard(bookModel->getTableLock());
        if (ownPageMap != nullptr) {
            ownPageMap->clear();
        } else if (const auto pages = bookModel->getBlockPageIndexMap()->find(block);
                   pages != bookModel->getBlockPageIndexMap()->end()) {
            pages->second.clear();
        }
    }
    for (std::vector<long long>* list : {imageBlockIndexVector, imageBlockIndexPositionVector}) {
        if (list != nullptr && list->size() > imagesAtBlockStart) {
            list->resize(imagesAtBlockStart);
        }
    }
    blocksBegun.erase(block);
    anchorReached = false;
    stopped = false;
    return setBlockIndex(block, ownPageMap);
}

bool BookReader::flush(bool fromFile)
{
    // Text still waiting at the end of the block is not lost.
    writeTextBuffer();
    if (blockFailureText.empty()) {
        const bool lastPageDropped = pageService->endBlock(fromFile);
        placeAnchors();
        if (lastPageDropped) {
            moveAnchorsToLastPage();
        }
    }
    const bool written = !textModel || textModel->flush();
    // The block's pages are whole once its data can be read: a page shown
    // before would stay empty. A block a cancel cut short stays open, and so
    // does one whose data went to memory instead of the model's tables,
    // until the run publishes it.
    if (written && blockFailureText.empty() && ownPageMap == nullptr && !bookModel->getOver() &&
        (!textModel || textModel->canPublish())) {
        std::lock_guard<std::mutex> guard(bookModel->getTableLock());
        bookModel->getPaginatingBlocks()->erase(blockIndex);
    }
    return written && !isFailed();
}

void BookReader::moveAnchorsToLastPage()
{
    if (addressPageIndexMap == nullptr) {
        return;
    }
    const int last = pageService->getPageIndex();
    const std::unique_lock<std::mutex> guard = lockAnchors();
    if (!blockRevisited && addressPageIndexMap->size() == ownEntries) {
        // Every entry naming this block was set by it.
        for (const AnchorPlace& place : blockHandles) {
            PageIndexHandle* handle = place.handle;
            if (handle->blockIndex == blockIndex && handle->pageIndex > last) {
                handle->pageIndex = last;
            }
        }
        return;
    }
    for (auto& entry : *addressPageIndexMap) {
        PageIndexHandle* handle = entry.second.get();
        if (handle != nullptr && handle->blockIndex == blockIndex && handle->pageIndex > last) {
            handle->pageIndex = last;
        }
    }
}

void BookReader::placeAnchors()
{
    if (addressPageIndexMap == nullptr || blockPageMap == nullptr || blockHandles.empty()) {
        return;
    }
    // Written by this pass's paginator, but the pages that come in below a
    // re-layout's page 0 may join the map meanwhile.
    std::vector<std::pair<Position, int>> starts;
    {
        std::lock_guard<std::mutex> lock(bookModel->getTableLock());
        for (const auto& [page, start] : *blockPageMap) {
            if (page >= 0 && page != BookModel::BlockTotalPageCount) {
                starts.emplace_back(start, page);
            }
        }
    }
    const auto before = [](const Position& a, int paragraph, int element) {
        return a.getParagraphIndex() < paragraph ||
               (a.getParagraphIndex() == paragraph && a.getElementIndex() <= element);
    };
    const std::unique_lock<std::mutex> guard = lockAnchors();
    for (const AnchorPlace& place : blockHandles) {
        if (place.handle->blockIndex != blockIndex) {
            continue;  // a later block took the address over
        }
        // The last page that starts at or before the place holds it.
        int holding = -1;
        for (const auto& [start, page] : starts) {
            if (before(start, place.paragraph, place.element)) {
                holding = page;
            }
        }
        if (holding >= 0) {
            place.handle->pageIndex = holding;
        }
    }
}

std::unique_lock<std::mutex> BookReader::lockAnchors() const
{
    // Queries read the model's own maps while the parse runs; a map of the
    // pass's own is joined into them only after the pass.
    const bool shared = addressPageIndexMap == bookModel->getAddressPageIndexMap() ||
                        addressPageIndexMap == bookModel->getAddressPageIndexMap2();
    return shared ? std::unique_lock<std::mutex>(bookModel->getTableLock()) : std::unique_lock<std::mutex>();
}

void BookReader::recordAddressPageIndex(const std::string& address)
{
    // Before the anchor, an anchor belongs to the other part's pages.
    if (addressPageIndexMap == nullptr || inert() || beforeAnchor()) {
        return;
    }
    const int page = pageService->getPageIndex();
    // Inside a paragraph the anchor comes before the element that comes next;
    // between paragraphs before the next paragraph's start.
    const int paragraph = paragraphOpen ? paragraphIndex : paragraphIndex + 1;
    const int element = paragraphOpen ? paragraphElements() : 0;
    {
        const std::unique_lock<std::mutex> lock = lockAnchors();
        std::shared_ptr<PageIndexHandle>& handle = (*addressPageIndexMap)[address];
        if (!handle) {
            handle = std::make_shared<PageIndexHandle>();
            ++ownEntries;
        }
        handle->blockIndex = blockIndex;
        handle->pageIndex = page;
        blockHandles.push_back({handle.get(), paragraph, element, true, bufferedBytes});
    }
    blockAddresses.push_back(address);
}

bool BookReader::isFailed() const
{
    return (textModel && textModel->isFailed()) || !blockFailureText.empty();
}

const std::string& BookReader::getFailureText() const
{
    return textModel && textModel->isFailed() ? textModel->getFailureText() : blockFailureText;
}

// ---- paragraphs, runs, styles and attributes ----

void BookReader::beginParagraph(TextType kind)
{
    if (inert()) {
        return;
    }
    writeTextBuffer();
    clearRuns();
    openParagraph(kind);
}

void BookReader::openParagraph(TextType kind)
{
    // Anchors after the last element of the paragraph that ends belong to
    // the one that opens (a page never starts past a paragraph's end).
    const int ended = pageService->getElementIndex();
    for (auto place = blockHandles.rbegin(); place != blockHandles.rend() && place->paragraph >= paragraphIndex;
         ++place) {
        if (place->awaitingText && place->paragraph == paragraphIndex && place->element >= ended) {
            place->paragraph = paragraphIndex + 1;
            place->element = 0;
        }
    }
    checkAnchor(static_cast<int>(paragraphIndex) + 1, 0);
    if (stopped) {
        return;
    }
    ++paragraphIndex;
    paragraphKind = kind;
    paragraphOpen = true;
    if (textModel) {
        textModel->beginParagraph(paragraphIndex);
    }
    pageService->startParagraph(static_cast<int>(paragraphIndex), kind);
}

void BookReader::endParagraph()
{
    if (inert()) {
        return;
    }
    writeTextBuffer();
    pageService->endParagraph();
    if (textModel) {
        textModel->endParagraph();
    }
    paragraphOpen = false;
    clearRuns();
}

void BookReader::clearRuns()
{
    runDepth = 0;
}

void BookReader::pushRun(TextType kind)
{
    if (runDepth == openRuns.size()) {
        openRuns.emplace_back();
    }
    OpenRun& run = openRuns[runDepth++];
    run.kind = kind;
    run.attributes.clear();
    run.paragraphStyle.set = false;
    run.style.set = false;
}

bool BookReader::isCountedParagraph() const
{
    return paragraphOpen && !pageService->isHandle();
}

int BookReader::paragraphElements()
{
    for (; countedPieces < textBuffer.size(); ++countedPieces) {
        const std::string& piece = textBuffer[countedPieces];
        for (std::size_t at = 0; at < piece.size();) {
            const std::size_t size = characterBytes(static_cast<unsigned char>(piece[at]), piece.size() - at);
            unmeasuredElements += UnicodeUtil::utf16Units(piece.data() + at, static_cast<int>(size));
            at += size;
        }
    }
    return pageService->getElementIndex() + unmeasuredElements;
}

std::size_t BookReader::longParagraphCut(const char* text, std::size_t length, int elements) const
{
    std::size_t at = 0;
    while (at < length) {
        if (elements >= LongParagraphHardElements) {
            return at;
        }
        const std::size_t size = characterBytes(static_cast<unsigned char>(text[at]), length - at);
        elements += UnicodeUtil::utf16Units(text + at, static_cast<int>(size));
        at += size;
        if (elements > LongParagraphSpaceElements && endsWordOrSentence(text + at - size, size)) {
            return at;
        }
    }
    return std::string::npos;
}

void BookReader::continueFullParagraph()
{
    if (isCountedParagraph() && paragraphElements() >= LongParagraphHardElements) {
        continueParagraph();
    }
}

void BookReader::continueParagraph()
{
    writeTextBuffer();
    pageService->endParagraph();
    if (textModel) {
        textModel->endParagraph();
    }
    openParagraph(paragraphKind);
    if (stopped) {
        return;
    }
    // Runs nested deeper than the reading engine follows (runs left open, as
    // hostile markup may) are not written again, so the new paragraph always
    // has room for text.
    runDepth = std::min(runDepth, MaxContinuedRuns);
    for (std::size_t level = 0; level < runDepth; ++level) {
        OpenRun& run = openRuns[level];
        beginRun(run.kind);
        if (textModel) {
            for (const AttributeCall& call : run.attributes) {
                if (call.pair) {
                    textModel->addAttribute(call.key, call.value);
                } else {
                    textModel->addIsExistAttribute(call.value != 0);
                }
            }
        }
        if (run.paragraphStyle.set) {
            // No gap above the continuation.
            if (run.paragraphStyle.copy) {
                run.paragraphStyle.copy->unitStyles.erase(TextStyle::MARGIN_TOP);
                run.paragraphStyle.copy->unitStyles.erase(TextStyle::PADDING_TOP);
            }
            if (textModel) {
                textModel->addTextStyle(run.paragraphStyle.get());
            }
            pageService->addParagraphStyle(run.paragraphStyle.get());
        }
        if (run.style.set) {
            if (textModel) {
                textModel->addTextStyle(run.style.get());
            }
            if (run.style.toPaginator) {
                pageService->addStyle(run.style.get());
            }
        }
    }
}

void BookReader::ensureParagraphOpen(const TextStyle* style)
{
    if (paragraphOpen || inert()) {
        return;
    }
    // Written like any paragraph: its kind-begin, then its style.
    clearRuns();
    openParagraph(ImplicitParagraphKind);
    if (stopped) {
        return;
    }
    pushRun(ImplicitParagraphKind);
    beginRun(ImplicitParagraphKind);
    addParagraphStyle(style);
}

void BookReader::requireParagraph()
{
    ensureParagraphOpen(nullptr);
}

void BookReader::startTextType(TextType kind)
{
    if (inert()) {
        return;
    }
    requireParagraph();
    writeTextBuffer();
    continueFullParagraph();
    pushRun(kind);
    beginRun(kind);
}

void BookReader::beginRun(TextType kind)
{
    checkAnchor(static_cast<int>(paragraphIndex), pageService->getElementIndex());
    if (stopped) {
        return;
    }
    if (textModel) {
        textModel->beginTextType(static_cast<unsigned char>(kind));
    }
    pageService->startTextType(kind);
}

void BookReader::endTextType(TextType kind)
{
    if (inert()) {
        return;
    }
    if (textModel) {
        textModel->endTextTypeOver(static_cast<unsigned char>(kind));
    }
    pageService->endTextType();
    // The paragraph's own kind stays open to its end.
    if (runDepth > 1) {
        --runDepth;
    }
    if (kind == LineBreakKind && isCountedParagraph() && paragraphElements() >= LongParagraphElements) {
        // The paragraph end breaks the line as the line break did.
        continueParagraph();
    }
}

void BookReader::addParagraphStyle(const TextStyle* style)
{
    if (inert()) {
        return;
    }
    if (!paragraphOpen) {
        ensureParagraphOpen(style);
        return;
    }
    checkAnchor(static_cast<int>(paragraphIndex), pageService->getElementIndex());
    if (stopped) {
        return;
    }
    if (textModel) {
        textModel->addTextStyle(style);
    }
    pageService->addParagraphStyle(style);
    if (runDepth > 0) {
        openRuns[runDepth - 1].paragraphStyle.keep(style, true);
    }
}

void BookReader::addStyle(const TextStyle* style, bool toPaginator)
{
    if (inert()) {
        return;
    }
    requireParagraph();
    if (toPaginator) {
        checkAnchor(static_cast<int>(paragraphIndex), pageService->getElementIndex());
        if (stopped) {
            return;
        }
    }
    if (textModel) {
        textModel->addTextStyle(style);
    }
    if (toPaginator) {
        pageService->addStyle(style);
    }
    if (runDepth > 0) {
        openRuns[runDepth - 1].style.keep(style, toPaginator);
    }
}

void BookReader::addPageStyle(const TextStyle* style)
{
    if (inert()) {
        return;
    }
    pageService->addPageStyle(style);
}

void BookReader::addHasAttribute(bool another)
{
    if (inert()) {
        return;
    }
    if (textModel) {
        textModel->addIsExistAttribute(another);
    }
    if (runDepth > 0) {
        openRuns[runDepth - 1].attributes.push_back(AttributeCall{false, 0, another ? 1u : 0u});
    }
}

void BookReader::addAttribute(unsigned int key, unsigned int value)
{
    if (inert()) {
        return;
    }
    if (textModel) {
        textModel->addAttribute(key, value);
    }
    if (runDepth > 0) {
        openRuns[runDepth - 1].attributes.push_back(AttributeCall{true, key, value});
    }
}

void BookReader::flushTextBuffer()
{
    if (inert()) {
        return;
    }
    writeTextBuffer();
}

int BookReader::addHeight(int height, const std::string* text)
{
    if (inert()) {
        return pageService->getCurrentOverplusHeight();
    }
    return pageService->addHeight(height, text);
}

// ---- text ----

void BookReader::addData(const std::string& text)
{
    if (inert()) {
        return;
    }
    const char* data = text.data();
    std::size_t left = text.size();
    // A character takes a byte at least: most text is far from the limits
    // without being counted.
    while (left > 0 && isCountedParagraph() &&
           static_cast<std::size_t>(pageService->getElementIndex()) + unmeasuredBytes + left >
               static_cast<std::size_t>(LongParagraphSpaceElements)) {
        const std::size_t cut = longParagraphCut(data, left, paragraphElements());
        if (cut == std::string::npos) {
            break;
        }
        bufferText(data, cut);
        continueParagraph();
        data += cut;
        left -= cut;
    }
    bufferText(data, left);
}

void BookReader::bufferText(const char* text, std::size_t length)
{
    if (length > 0) {
        textBuffer.emplace_back(text, length);
        bufferedBytes += length;
        unmeasuredBytes += length;
    }
}

void BookReader::addDataToPageService()
{
    if (inert()) {
        return;
    }
    measure(0);
}

void BookReader::measure(std::size_t first)
{
    if (first >= textBuffer.size()) {
        return;
    }
    requireParagraph();
    // Where the text starts in the buffer, for a page the paginator starts
    // meanwhile (publishWritten).
    measuringFrom = 0;
    for (std::size_t i = 0; i < first; ++i) {
        measuringFrom += textBuffer[i].size();
    }
    placeAnchorsInText(first, measuringFrom);
    measuring = true;
    const std::string* text = &textBuffer.back();
    if (first + 1 != textBuffer.size()) {
        joinedText.clear();
        for (std::size_t i = first; i < textBuffer.size(); ++i) {
            joinedText += textBuffer[i];
        }
        text = &joinedText;
    }
    const std::size_t cut = anchorCut(*text);
    if (cut == std::string::npos) {
        pageService->addData(*text);
    } else {
        // The anchor falls inside the text: the part before it, then the
        // anchor, then (unless the part before the anchor stops there) the
        // rest; the letters on either side still join.
        if (cut > 0) {
            pageService->addData(text->substr(0, cut), 0, ArabicJoining::letterAfter(*text, cut));
        }
        reachAnchor(static_cast<int>(paragraphIndex), pageService->getElementIndex());
        if (!stopped) {
            pageService->addData(text->substr(cut), ArabicJoining::letterBefore(*text, cut));
        }
    }
    measuring = false;
    measuredPieces = textBuffer.size();
    countedPieces = measuredPieces;
    unmeasuredElements = 0;
    unmeasuredBytes = 0;
}

void BookReader::placeAnchorsInText(std::size_t first, std::size_t from)
{
    for (auto place = blockHandles.rbegin(); place != blockHandles.rend() && place->awaitingText; ++place) {
        if (place->textOffset >= bufferedBytes) {
            continue;  // no character after it is buffered yet
        }
        if (place->textOffset < from) {
            place->awaitingText = false;  // counted before: its place stays
            continue;
        }
        // Every UTF-16 unit is one element of the paragraph, as the paginator counts.
        int element = pageService->getElementIndex();
        std::size_t at = from;
        for (std::size_t i = first; i < textBuffer.size() && at < place->textOffset; ++i) {
            const std::string& piece = textBuffer[i];
            for (std::size_t b = 0; b < piece.size() && at < place->textOffset;) {
                const std::size_t size = characterBytes(static_cast<unsigned char>(piece[b]), piece.size() - b);
                element += UnicodeUtil::utf16Units(piece.data() + b, static_cast<int>(size));
                b += size;
                at += size;
            }
        }
        place->paragraph = pageService->getParagraphIndex();
        place->element = element;
        place->awaitingText = false;
    }
}

void BookReader::placeAnchorsAtImage()
{
    // An anchor with no text between it and the image is the image's: a
    // chapter that opens with a picture starts at the picture, not at the
    // text after it, which may be a page later.
    for (auto place = blockHandles.rbegin(); place != blockHandles.rend() && place->awaitingText; ++place) {
        if (place->textOffset < bufferedBytes) {
            continue;
        }
        place->paragraph = pageService->getParagraphIndex();
        place->element = pageService->getElementIndex();
        place->awaitingText = false;
    }
}

void BookReader::writeTextBuffer()
{
    if (textBuffer.empty()) {
        return;
    }
    // Text the paginator has not seen yet is measured first, so the block data
    // never holds characters the page starts do not count.
    measure(measuredPieces);
    encodeText(bufferedBytes);
    clearTextBuffer();
}

void BookReader::clearTextBuffer()
{
    // Anchors still waiting for text come after all the text buffered so far.
    for (auto place = blockHandles.rbegin(); place != blockHandles.rend() && place->awaitingText; ++place) {
        place->textOffset = 0;
    }
    textBuffer.clear();
    measuredPieces = 0;
    bufferedBytes = 0;
    encodedBytes = 0;
    countedPieces = 0;
    unmeasuredElements = 0;
    unmeasuredBytes = 0;
}

void BookReader::encodeText(std::size_t end)
{
    if (!textModel || end <= encodedBytes) {
        return;
    }
    if (encodedBytes == 0 && end == bufferedBytes) {
        textModel->addText(textBuffer);
    } else {
        std::vector<std::string> part(1);
        std::size_t at = 0;
        for (const std::string& piece : textBuffer) {
            const std::size_t from = std::max(at, encodedBytes);
            const std::size_t to = std::min(at + piece.size(), end);
            if (from < to) {
                part[0].append(piece, from - at, to - from);
            }
            at += piece.size();
        }
        textModel->addText(part);
    }
    encodedBytes = end;
}

std::size_t BookReader::textSeenByPaginator() const
{
    std::size_t end = 0;
    if (!measuring) {
        for (std::size_t i = 0; i < measuredPieces; ++i) {
            end += textBuffer[i].size();
        }
        return end;
    }
    // A few characters more than counted: a row break may pull marks after
    // them onto the page's last row. They are the buffer's next characters
    // either way; ends stay on character boundaries.
    constexpr std::size_t MarkBytes = 16;
    end = std::min(bufferedBytes, measuringFrom + pageService->getTextCounted() + MarkBytes);
    std::size_t at = 0;
    for (const std::string& piece : textBuffer) {
        while (end > at && end < at + piece.size() && (static_cast<unsigned char>(piece[end - at]) & 0xC0) == 0x80) {
            ++end;
        }
        at += piece.size();
    }
    return end;
}

bool BookReader::publishWritten()
{
    if (!textModel) {
        // The pass writes no block data: the blocks are in their files whole.
        return true;
    }
    if (!textModel->canPublish()) {
        return false;
    }
    // The text the paginator has seen goes in now, as its own text entries;
    // the characters and their count stay the same.
    encodeText(textSeenByPaginator());
    if (!textModel->publishWritten()) {
        return false;
    }
    // The pages before the one the paginator is on can be read now.
    std::lock_guard<std::mutex> guard(bookModel->getTableLock());
    const auto paginating = bookModel->getPaginatingBlocks()->find(blockIndex);
    if (ownPageMap == nullptr && paginating != bookModel->getPaginatingBlocks()->end()) {
        paginating->second = pageService->getPageIndex();
    }
    return true;
}

// ---- images ----

std::optional<ReaderImageSizeHY> BookReader::addImage(const std::string& archivePath, const std::string& entryPath,
                                                      const TextStyle* style, int maxWidth, int maxHeight)
{
    if (inert()) {
        return std::nullopt;
    }
    requireParagraph();
    continueFullParagraph();
    checkAnchor(static_cast<int>(paragraphIndex), pageService->getElementIndex());
    if (stopped) {
        return std::nullopt;
    }
    const std::string fullPath = archivePath + FSManager::Instance()->fileNameDelimiter() + entryPath;
    const int image = imageIndex;
    // Numbered once the entry is written, whether or not it can be shown: a
    // later image of the block never takes the same number.
    ++imageIndex;

    {
        // Queries read the image tables while a re-layout writes them again.
        std::lock_guard<std::mutex> guard(bookModel->getTableLock());
        auto pathBlock = bookModel->getBlockIndexImagePathMap()->find(blockIndex);
        if (pathBlock != bookModel->getBlockIndexImagePathMap()->end()) {
            pathBlock->second[image] = fullPath;
        }
    }
    if (textModel) {
        textModel->addImage(image, fullPath, false);
    }
    // Both passes of a re-layout from inside a block may meet the images
    // just before the reader's place.
    bool known = false;
    {
        std::lock_guard<std::mutex> guard(bookModel->getTableLock());
        known = imageService->isExistImageOriginalSize(blockIndex, image);
    }
    if (!known) {
        auto cached = imageSizeCache.find(entryPath);
        if (cached == imageSizeCache.end()) {
            cached = imageSizeCache.emplace(entryPath, getImageOriSize(archivePath, entryPath)).first;
        }
        std::lock_guard<std::mutex> guard(bookModel->getTableLock());
        imageService->setImageOriginalSize(blockIndex, image, cached->second);
    }

    std::optional<ReaderImageSizeHY> size;
    {
        std::lock_guard<std::mutex> guard(bookModel->getTableLock());
        if (ReaderImageSizeHY* displayed = imageService->getImageThumbnailSize(blockIndex, image)) {
            applyStyleSize(style, displayed, maxWidth, maxHeight);
            // The caller's bound (a table cell's width) holds for an image
            // without a size of its own too: it is drawn in that room.
            if ((maxWidth > 0 && displayed->width > maxWidth) || (maxHeight > 0 && displayed->height > maxHeight)) {
                imageService->getImageSize(displayed->width, displayed->height, displayed, maxWidth, maxHeight);
            }
            size = *displayed;
        }
    }
    if (!size) {
        return std::nullopt;
    }
    // The image's own element: the paginator counts it at the cursor, whether
    // it places it now, alone on the book's first page or once it has waited.
    pageService->getNowPosition(&imagePosition);
    const bool listed = !beforeAnchor();
    placeAnchorsAtImage();
    pageService->addImage(&*size);
    if (listed) {
        imageBlockIndexVector->push_back(static_cast<long long>(Position::ParagraphIndexBase) * blockIndex + image);
        imageBlockIndexPositionVector->push_back(imagePosition.getCurrentNumber());
    }
    return size;
}

void BookReader::applyStyleSize(const TextStyle* style, ReaderImageSizeHY* size, int maxWidth, int maxHeight) const
{
    if (style == nullptr) {
        return;
    }
    const TextStyle::Unit* width = style->getUnit(TextStyle::WIDTH);
    const TextStyle::Unit* height = style->getUnit(TextStyle::HEIGHT);
    if (isAuto(width)) {
        width = height;
    } else if (isAuto(height)) {
        height = width;
    }
    // Pixels of a length above 0, else 0; pt and em are relative to the font size.
    const auto toPixel = [this](const TextStyle::Unit* unit, int areaBase) {
        if (unit == nullptr || !(unit->value > 0.0)) {
            return 0;
        }
        const int base =
            unit->unit == TextStyle::POINT || unit->unit == TextStyle::EM_100 ? readAreaConfig->fontSize : areaBase;
        const int pixels = TextStyle::getValueBySizeUnit(unit->value, unit->unit, base, readAreaConfig->scale, base);
        return pixels > 0 ? pixels : 0;
    };
    const int w = toPixel(width, readAreaConfig->readWidth);
    const int h = toPixel(height, readAreaConfig->readHeight);
    // An image whose original size is unknown (0 x 0) has no proportion: with
    // only one side declared it keeps its displayed size.
    if (w > 0 && h > 0) {
        imageService->getImageSize(w, h, size, maxWidth, maxHeight);
    } else if (w > 0 && size->width > 0) {
        imageService->getImageSize(w, proportionalSide(size->height, w, size->width), size, maxWidth, maxHeight);
    } else if (h > 0 && size->height > 0) {
        imageService->getImageSize(proportionalSide(size->width, h, size->height), h, size, maxWidth, maxHeight);
    }
}

ReaderImageSizeHY BookReader::getImageOriSize(const std::string& archivePath, const std::string& entryPath)
{
    const std::unique_ptr<char[]> header = zipFileService->getData(ImageHeaderBytes, archivePath, entryPath);
    if (!header) {
        logger->print(Tag, "image entry cannot be read : " + entryPath);
        return ReaderImageSizeHY();
    }
    const ImageType type = ImageTypeService::getImageType(header.get(), ImageHeaderBytes);
    // JPEG sizes need a decoder: the host reads them.
    const std::unique_ptr<ReaderImageSizeHY> size(
        type == ImageType::Jpeg ? localService->getImageSize(book, archivePath, entryPath)
                                : ImageSizeService::getImageSize(header.get(), ImageHeaderBytes, type));
    return size ? *size : ReaderImageSizeHY();
}

// ---- forwarded to the paginator ----

int BookReader::getElementIndex() const
{
    return pageService->getElementIndex();
}

const Position* BookReader::getPosition() const
{
    return pageService->getPosition();
}

Position BookReader::getCurrentPosition() const
{
    return pageService->getCurrentPosition();
}

int BookReader::getPageOverplusHeight() const
{
    return pageService->getCurrentOverplusHeight();
}

int BookReader::getCharWidth(int fontSize, int code) const
{
    return pageService->getCharWidth(fontSize, code);
}

bool BookReader::isPageServiceDebug() const
{
    return pageService->isDebug();
}
