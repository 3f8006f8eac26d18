/*
 * Turns presses, drags, taps, double clicks, wheel steps and the Control key into page turns,
 * selections, followed links and menus. The pointer and wheel handlers work under an InputScope,
 * which holds the reading mutex while they find the element hit and change the selection or page;
 * calls to the window are queued and made once the mutex is free. onFingerPress sets press, and
 * the move, release and tap handlers test it, so a press already used up by a link or menu starts
 * no drag. selectionPage carries a drag across page turns, and hyperlinkSource remembers the way
 * back from a followed link.
 */
#include "reader/engine/facade/ReaderServiceFinal.h"

#include "core/parse/xhtml/TextHyperlink.h"
#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"
#include "reader/engine/traverse/WordCountTraverser.h"

#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMutex>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

const QString FollowMenu = QStringLiteral("Follow");
const QString RightMenu = QStringLiteral("Right");
// Half the gap between the two pages of a spread that toggles the spine.
constexpr int SpineBand = 20;
// How far past a page-ending paragraph a drag goes before the page turns.
constexpr int TurnDistance = 15;
// The back area of a followed link: x from 1 to 199 on either page.
constexpr int BackAreaWidth = 200;
// The kind of a link that leads out of the book.
constexpr int ExternalLinkKind = 37;

bool isText(const ElementArea* area)
{
    return area != nullptr && area->element != nullptr && area->element->elementType() == TextElement::Word;
}

const std::string& textOf(const ElementArea* area) { return static_cast<TextWordElement*>(area->element)->text; }

// A space element ends a word, as does a null neighbour, which isText turns down.
bool isLatinWordPart(const ElementArea* area)
{
    return isText(area) && textOf(area) != " " &&
           static_cast<TextWordElement*>(area->element)->charType == TextWordElement::Narrow;
}

TextHyperlink* linkOf(const ElementArea* area)
{
    if (area == nullptr || area->element == nullptr) {
        return nullptr;
    }
    switch (area->element->elementType()) {
    case TextElement::Word: return static_cast<TextWordElement*>(area->element)->hyperlink;
    case TextElement::Image: return static_cast<TextImageElement*>(area->element)->hyperlink;
    default: return nullptr;
    }
}

}  // namespace

// Holds the reading mutex for one handler and makes the window's callbacks
// after letting go, so a window that paints at once, or opens a modal box
// whose event loop paints (under the same mutex), cannot deadlock. A handler
// that runs inside such a loop has a scope and calls of its own.
class ReaderServiceFinal::InputScope {
public:
    // One scope per handler: the helpers it calls run under the same lock and must not open
    // another. A null mutex means no locking.
    explicit InputScope(ReaderServiceFinal* service) : service(service)
    {
        if (service->readingMutex != nullptr) {
            service->readingMutex->lock();
        }
    }
    ~InputScope()
    {
        if (service->readingMutex != nullptr) {
            service->readingMutex->unlock();
        }
        // The calls and both flags are taken out before the first call runs, so a handler entered
        // from a call starts with an empty list and does not repeat them. The calls run in the
        // order they were queued.
        const std::vector<WindowCall> calls = std::move(service->pendingWindowCalls);
        service->pendingWindowCalls.clear();
        const bool remake = service->remakeWanted;
        const bool repaint = service->repaintWanted;
        service->remakeWanted = false;
        service->repaintWanted = false;
        ReadAreaInterface* area = service->getReadAreaInterface();
        for (const WindowCall& call : calls) {
            call(area);
        }
        // A remake paints as well, so a repaint asked for in the same handler is dropped.
        if (remake) {
            area->reMakePageAndPaint();
        } else if (repaint) {
            area->repaint();
        }
    }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

private:
    ReaderServiceFinal* service;
};

ReaderServiceFinal::ReaderServiceFinal(Book* book, SDKParaInfo* user, ReadAreaInterface* readArea,
                                       ConfigCoreService* config, PageIndexService* pageIndex, QThreadPool* pool,
                                       bool debug)
    : AbstractReadPaintService(book, user, readArea, config, pageIndex, pool, debug)
{
}

// Compares the whole element text: a lone . ends a sentence, but 3.5 or a word with the mark
// attached does not.
bool ReaderServiceFinal::isSelectionFinal(const std::string& text)
{
    static const char* const finals[] = {"。", ".", "?", "？", "；", ";", "！", "!"};
    for (const char* f : finals) {
        if (text == f) {
            return true;
        }
    }
    return false;
}

bool ReaderServiceFinal::isAllowedExternalLink(const QString& address)
{
    // The scheme is compared in lower case, so HTTP passes like http; an address without a scheme
    // gives an empty one and is refused.
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

bool ReaderServiceFinal::isMenuOnFollow() { return getConfigCoreService()->getSelectedMenuEntry() == FollowMenu; }

void ReaderServiceFinal::setCursorLater(Qt::CursorShape shape)
{
    later([shape](ReadAreaInterface* window) { window->setReaderCursor(shape); });
}

void ReaderServiceFinal::closePopupsLater()
{
    // take empties the list at once, so isNeedClose is already false for the rest of the handler,
    // while the pop-ups themselves close after the mutex is free and before a menu queued later.
    later([types = closeList.take()](ReadAreaInterface* window) { PopupCloseList::close(types, window); });
}

void ReaderServiceFinal::hideNoteDialogLater()
{
    later([](ReadAreaInterface* window) {
        if (window->isShowNoteDialog()) {
            window->hideNoteDialog();
        }
    });
}

void ReaderServiceFinal::onKeyPress(QKeyEvent* event)
{
    if (event != nullptr && event->key() == Qt::Key_Control) {
        ctrlHeld = true;
    }
}

void ReaderServiceFinal::onkeyRelease(QKeyEvent*) { ctrlHeld = false; }

// A press with pop-ups open closes them and may be used up by a link or menu; press is then false
// and neither drag nor tap follows. Otherwise the old selection is dropped and press lets
// onFingerMove start a new one.
void ReaderServiceFinal::onFingerPress(QPoint point, QString selectionColor)
{
    InputScope scope(this);
    requestRepaint();
    pressPoint = point;
    TextSelection* selection = getSelection();
    if (isNeedClose()) {
        closePopupsLater();
        selection->clear();
        selection->setTextSelectionStyle(selectionColor);
        ElementArea* area = findElementFromPoint(true, &point);
        if (handleTextHyperlink(area)) {
            press = false;
            return;
        }
        const QString menu = getConfigCoreService()->getSelectedMenuEntry();
        // The menu belongs to the right button here, so this press ends with the closing of the
        // pop-ups.
        if (menu == RightMenu) {
            press = false;
            return;
        }
        if (menu == FollowMenu) {
            hideNoteDialogLater();
            copyStress(area);
            if (showSelectMenu(area, point)) {
                press = false;
                return;
            }
        }
    }
    selection->clear();
    selection->setTextSelectionStyle(selectionColor);
    press = true;
}

// Handles three cases in turn: a running drag moves the selection or turns the page, a press
// without a selection starts one at the element hit, and a plain hover sets the cursor and may
// show a note.
void ReaderServiceFinal::onFingerMove(QPoint point)
{
    InputScope scope(this);
    TextSelection* selection = getSelection();
    ElementArea* area = nullptr;
    if (selection->isSelected() && press && (area = findElementFromPoint(false, &point)) != nullptr) {
        // The states keep a drag from two turns running in the same direction: from SameAsStart a
        // forward turn gives TurnedOn, from there only a turn back is possible, giving OnThenBack,
        // and from that only a forward turn again.
        if (isPageEndParagraphBreak(area) && selectionPage != BackThenOn && selectionPage != TurnedOn) {
            // With the last area ending at x 560 the page turns from x 576 on; nearer points just
            // extend the selection.
            if (point.x() > area->xEnd + TurnDistance) {
                selectionPage = selectionPage == TurnedBack ? BackThenOn : TurnedOn;
                if (turnToNextPage()) {
                    requestRemake();
                }
                return;
            }
        } else if (isPageBeginParagraphBreak(area) && selectionPage != TurnedBack && selectionPage != OnThenBack) {
            selectionPage = selectionPage == TurnedOn ? OnThenBack : TurnedBack;
            if (turnToPreviousPage()) {
                requestRemake();
            }
            return;
        }
        setSelectionPosition(area, selectionPage);
        if (debug && selectionPage == TurnedBack) {
            qDebug().noquote() << QString::fromStdString(isText(area) ? textOf(area) : std::string())
                               << " start number : " << selection->getStartPosition()->getCurrentNumber()
                               << "  end number : " << selection->getEndPosition()->getCurrentNumber();
        }
        requestRepaint();
        return;
    }
    if (!selection->isSelected() && press && (area = findElementFromPoint(true, &point)) != nullptr) {
        selection->clear();
        selectionPage = SameAsStart;
        initSelectionParameter(area, &point);
        selection->setFixedStartPosition(area);
        requestRepaint();
        return;
    }

    area = findElementFromPoint(true, &point);
    if (area == nullptr || area->element == nullptr ||
        (area->element->elementType() != TextElement::Word && area->element->elementType() != TextElement::Image)) {
        setCursorLater(Qt::ArrowCursor);
        return;
    }
    // A link is tested before a mark, so over a linked word inside a mark no note opens.
    if (linkOf(area) != nullptr) {
        setCursorLater(Qt::PointingHandCursor);
        return;
    }
    TextStress* held = getStressService() == nullptr ? nullptr : getStressService()->findStress(area);
    if (held == nullptr) {
        setCursorLater(Qt::IBeamCursor);
        return;
    }
    setCursorLater(Qt::PointingHandCursor);
    Stress* stress = held->getStress();
    if (stress->stressType != StressBookmark && stress->stressType != StressPositionMark &&
        !stress->commentcontent.empty()) {
        // The store keeps the record alive, also if the mark goes meanwhile.
        later([stress](ReadAreaInterface* window) {
            // Asked when the call runs, outside the mutex. Without the test for the same mark,
            // each small move over it would open the note again.
            if (!window->isShowSelectMenu() && !(window->isShowNoteDialog() && window->getCurrentStress() == stress)) {
                window->showNoteDialog(stress, 2);
            }
        });
    }
}

// After one turn only the far end moves: the start after a turn back, the end after a turn on. In
// the other states the area is ordered against the fixed start, so dragging up swaps the ends and
// start stays before end.
void ReaderServiceFinal::setSelectionPosition(ElementArea* area, SelectionPage state)
{
    TextSelection* selection = getSelection();
    if (state == TurnedBack) {
        selection->setStartPosition(area);
        return;
    }
    if (state == TurnedOn) {
        selection->setEndPosition(area);
        return;
    }
    ElementArea* fixed = selection->getFixedStartPosition();
    if (area == nullptr || fixed == nullptr) {
        return;
    }
    bool before = false;
    if (isHeldArea(fixed)) {
        // The fixed start lies on another page: reading order decides.
        before = area->position.getCurrentNumber() < fixed->position.getCurrentNumber();
    } else {
        const int width = getConfigCoreService()->getCurrentReadAreaConfig().width;
        // An area ending exactly on the spine belongs to neither side, so the selection is left as
        // it is.
        if (area->xEnd == width) {
            return;
        }
        // On a spread the page decides before the height: with width 600, an area ending at 500
        // near the foot of the left page comes before a fixed start ending at 700 at the top of
        // the right one.
        const bool areaLeft = area->xEnd < width;
        const bool fixedLeft = fixed->xEnd < width;
        if (areaLeft != fixedLeft) {
            before = areaLeft;
        } else if (area->yStart != fixed->yStart) {
            before = area->yStart < fixed->yStart;
        } else {
            // On one line reading order decides: right-to-left text reads
            // from the right.
            before = area->position.getCurrentNumber() < fixed->position.getCurrentNumber();
        }
    }
    if (before) {
        selection->setStartPosition(area);
        selection->setEndPosition(fixed);
    } else {
        selection->setStartPosition(fixed);
        selection->setEndPosition(area);
    }
}

// Compares addresses, so the area must be the shown page's own object and not a copy. A paragraph
// that cannot be loaded gives false.
bool ReaderServiceFinal::isParagraphBreak(ElementArea* area, ElementArea* pageEnd)
{
    if (area == nullptr || area != pageEnd) {
        return false;
    }
    TextParagraphService* paragraph = loadTextParagraphService(&area->position);
    return paragraph != nullptr &&
           area->position.getElementIndex() < static_cast<int>(paragraph->getParagraphElementCount());
}

bool ReaderServiceFinal::isPageEndParagraphBreak(ElementArea* area)
{
    Page* page = getPage();
    TextPage* side = getConfigCoreService()->getPageNum() == PageIndexService::DoublePage ? page->rightPage.get()
                                                                                          : page->leftPage.get();
    if (side->lines.empty() || side->lines.back()->areas.empty()) {
        return false;
    }
    return isParagraphBreak(area, side->lines.back()->areas.back());
}

bool ReaderServiceFinal::isPageBeginParagraphBreak(ElementArea* area)
{
    TextPage* side = getPage()->leftPage.get();
    if (side->lines.empty() || side->lines.front()->areas.empty()) {
        return false;
    }
    return isParagraphBreak(area, side->lines.front()->areas.front());
}

// Ends a drag that onFingerPress allowed: a selection with at least one word goes to the clipboard
// and, with the menu on follow, gets its menu.
void ReaderServiceFinal::onFingerRelease(QPoint point)
{
    if (!press) {
        return;
    }
    InputScope scope(this);
    setCursorLater(Qt::ArrowCursor);
    if (isNeedClose()) {
        return;
    }
    if (getSelection()->isSelected()) {
        if (getCountOfSelectedWords() < 1) {
            return;
        }
        copySelectedText(getSelectedText());
        ElementArea* area = findElementFromPoint(true, &point);
        if (area != nullptr && press) {
            setSelectionPosition(area, selectionPage);
            requestRepaint();
        }
        if (isMenuOnFollow()) {
            showSelectMenu(area, point);
        }
    }
    press = false;
    requestRepaint();
}

// Tries the meanings of a tap in order, and the first that fits ends it: open pop-ups, the way
// back from a link, a link under Control, a menu, the spine, and last the margins that turn the
// page.
void ReaderServiceFinal::onFingerSingleTap(QPoint point)
{
    if (!press) {
        return;
    }
    InputScope scope(this);
    press = false;
    setCursorLater(Qt::ArrowCursor);
    if (isNeedClose()) {
        closePopupsLater();
        return;
    }
    if (handleHyperlinkBack(point)) {
        return;
    }
    ElementArea* area = findElementFromPoint(true, &point);
    if (ctrlHeld && handleTextHyperlink(area)) {
        return;
    }
    if (isMenuOnFollow()) {
        hideNoteDialogLater();
        copyStress(area);
        if (showSelectMenu(area, point)) {
            return;
        }
    }
    ConfigCoreService* config = getConfigCoreService();
    const ReadAreaConfig geometry = config->getCurrentReadAreaConfig();
    const int width = geometry.width;
    // With a page width of 600 this is x 581 to 619, where a tap shows or hides the separator.
    if (isDoubleMode() && point.x() > width - SpineBand && point.x() < width + SpineBand) {
        config->setReadAreaSepLineStauts(!config->getReadAreaSepLineStauts());
        requestRepaint();
        return;
    }
    // From here on painting picks the contents entry again in place of the one chosen by hand.
    setUserSelectedCatalog(false);
    const int fullWidth = isDoubleMode() ? 2 * width : width;
    // With a side margin of 40 and a width of 600, a spread turns back below x 40 and on above x
    // 1160, a single page on above x 560.
    if (point.x() < geometry.sideMargin) {
        if (turnToPreviousPage()) {
            requestRemake();
        }
    } else if (point.x() > fullWidth - geometry.sideMargin) {
        if (turnToNextPage()) {
            requestRemake();
        }
    }
}

// Returns to the place a link was followed from when the tap falls in the top band. A block index
// of -1 means there is no such place. The tap counts as used even if no page is found for the
// position.
bool ReaderServiceFinal::handleHyperlinkBack(QPoint point)
{
    if (hyperlinkSource.getBlockIndex() == -1) {
        return false;
    }
    const ReadAreaConfig geometry = getConfigCoreService()->getCurrentReadAreaConfig();
    const int x = point.x();
    const bool inBand = point.y() >= 0 && point.y() < geometry.hostField10;
    const bool inBackArea = (x >= 1 && x < BackAreaWidth) ||
                            (isDoubleMode() && x > geometry.width && x < geometry.width + BackAreaWidth);
    if (!inBand || !inBackArea) {
        return false;
    }
    ParseFinishData* data = getParseFinishData();
    std::unique_ptr<PageIndexHandle> source =
        data == nullptr ? nullptr : data->getPageIndexByPosition(hyperlinkSource.getCurrentNumber());
    if (!isNonePage(source.get())) {
        handleNextPageIndex(source.get());
        setUserSelectedCatalog(false);
        savePositionAndPrepareData(source.get());
        requestRemake();
    }
    hyperlinkSource.setPosition(-1, -1, -1);
    return true;
}

// True means the click is used up, also for a refused address or a target that is not found; false
// lets the caller go on as if there were no link.
bool ReaderServiceFinal::handleTextHyperlink(ElementArea* area)
{
    TextHyperlink* link = linkOf(area);
    if (link == nullptr || (link->blockIndex < 0 && link->hyperlinkId < 0)) {
        return false;
    }
    ParseFinishData* data = getParseFinishData();
    if (data == nullptr) {
        return false;
    }
    if (link->kind == ExternalLinkKind) {
        const QString address = QString::fromStdString(data->getHttpAddressByHyperlinkId(link->blockIndex,
                                                                                          link->hyperlinkId));
        if (address.isEmpty()) {
            return false;
        }
        // The address comes from the book: only web and mail links leave the
        // reader; a file or program scheme could start anything.
        if (!isAllowedExternalLink(address)) {
            qWarning().noquote() << "ReaderServiceFinal: refused to open a book link with the scheme"
                                 << QUrl(address).scheme();
            return true;
        }
        later([address](ReadAreaInterface*) { QDesktopServices::openUrl(QUrl(address)); });
        return true;
    }
    std::unique_ptr<PageIndexHandle> target = data->getPageIndexByHyperlinkId(link->blockIndex, link->hyperlinkId);
    if (target == nullptr) {
        if (debug) {
            qDebug().noquote() << "handleTextHyperlink " << " Can't found it !!";
        }
        return true;
    }
    if (!handleNextPageIndex(target.get())) {
        return false;
    }
    // Set only after the jump was accepted, so a failed one keeps the earlier way back.
    hyperlinkSource.setPosition(&area->position);
    setUserSelectedCatalog(false);
    savePositionAndPrepareData(target.get());
    requestRemake();
    return true;
}

// Selects a run of narrow elements up to the next space or other kind of element, or the sentence
// around other text. Linked words are left out.
bool ReaderServiceFinal::onDoubleClick(QPoint point)
{
    InputScope scope(this);
    ElementArea* area = findElementFromPoint(true, &point);
    if (!isText(area) || linkOf(area) != nullptr) {
        return false;
    }
    ElementArea* start = area;
    ElementArea* end = area;
    if (static_cast<TextWordElement*>(area->element)->charType == TextWordElement::Narrow) {
        while (isLatinWordPart(start->previousArea)) {
            start = start->previousArea;
        }
        while (isLatinWordPart(end->nextArea)) {
            end = end->nextArea;
        }
    } else {
        start = getSentenceStart(area);
        end = getSentenceEnd(area);
    }
    TextSelection* selection = getSelection();
    initSelectionParameter(start, &point);
    selection->setFixedStartPosition(start);
    selection->setEndPosition(end);
    requestRepaint();
    return showSelectMenu(area, QPoint(end->xEnd, end->yEnd));
}

// Walks back to just after the previous sentence mark. A neighbour that exists but was not taken
// is a mark or no text, so the start is settled on this page.
ElementArea* ReaderServiceFinal::getSentenceStart(ElementArea* area)
{
    ElementArea* reached = area;
    while (isText(reached->previousArea) && !isSelectionFinal(textOf(reached->previousArea))) {
        reached = reached->previousArea;
    }
    if (reached->previousArea != nullptr) {
        return reached;
    }
    // The page's first area: the sentence may have begun on an earlier page.
    // Element 0 of a paragraph is never text.
    return continueInParagraph(reached, -1, &sentenceStart);
}

// Here the closing mark is part of the sentence, so the loop tests the reached area itself; a
// double click on a mark thus selects the sentence it closes.
ElementArea* ReaderServiceFinal::getSentenceEnd(ElementArea* area)
{
    ElementArea* reached = area;
    while (!isSelectionFinal(textOf(reached)) && isText(reached->nextArea)) {
        reached = reached->nextArea;
    }
    if (isSelectionFinal(textOf(reached)) || reached->nextArea != nullptr) {
        return reached;
    }
    // The page's last area: the sentence may go on on the next page.
    return continueInParagraph(reached, 1, &sentenceEnd);
}

// Follows the paragraph's elements beyond the page, in the direction of step, up to a sentence
// mark or the paragraph's end. A found element is returned in slot, a member that the next such
// call overwrites; start and end have one each because both are in use at once.
ElementArea* ReaderServiceFinal::continueInParagraph(ElementArea* reached, int step, ElementArea* slot)
{
    TextParagraphService* paragraph = loadTextParagraphService(&reached->position);
    if (paragraph == nullptr) {
        return reached;
    }
    const int count = static_cast<int>(paragraph->getParagraphElementCount());
    int found = -1;
    // An index past the count is pulled back to it, so a backward walk starts inside the
    // paragraph. From index 4 with step -1 it looks at 3, 2 and 1; with words at 3 and 2 and a
    // mark at 1, found ends as 2.
    for (int i = std::min(reached->position.getElementIndex(), count) + step; i >= 1 && i < count; i += step) {
        TextElement* element = paragraph->getElement(i);
        if (element->elementType() != TextElement::Word) {
            continue;
        }
        if (isSelectionFinal(static_cast<TextWordElement*>(element)->text)) {
            break;
        }
        found = i;
    }
    if (found < 0) {
        return reached;
    }
    // A copy of the page's area, so the shown page is left as it is.
    *slot = detached(*reached);
    slot->position.setElementIndex(found);
    slot->element = paragraph->getElement(found);
    return slot;
}

// Picks the menu by what is there: a selection gets a new record, an image its mark or a new
// record, and a word only the mark that holds it. True means that a menu was queued.
bool ReaderServiceFinal::showSelectMenu(ElementArea* area, QPoint point)
{
    if (area == nullptr) {
        return false;
    }
    StressService* store = getStressService();
    if (store == nullptr) {
        return false;
    }
    TextSelection* selection = getSelection();
    Position* start = selection->getStartPosition();
    Position* end = selection->getEndPosition();
    if (start != nullptr && end != nullptr) {
        if (refuseHeldStart(store, start->getCurrentNumber())) {
            return false;
        }
        std::unique_ptr<Stress> stress = store->makeStress();
        if (stress == nullptr) {
            return false;
        }
        const std::string& text = stress->content;
        const bool web = text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0 || text.rfind("www.", 0) == 0;
        ElementArea* fixed = selection->getFixedStartPosition();
        // After an upward drag the pointer is at the top of the selection, so the menu goes 100
        // higher: y 300 becomes 200. At y 100 or less it stays, as there is no room above.
        const bool draggedUp = fixed != nullptr && start->getCurrentNumber() < fixed->position.getCurrentNumber();
        const QPoint at = draggedUp && point.y() > 100 ? QPoint(point.x(), point.y() - 100) : point;
        // The window takes over the new record.
        Stress* made = stress.release();
        later([made, web, at](ReadAreaInterface* window) { window->showSelectMenu(made, web, at); });
        return true;
    }
    if (area->element != nullptr && area->element->elementType() == TextElement::Image) {
        TextStress* held = store->findStress(area);
        if (held == nullptr && refuseHeldStart(store, area->position.getCurrentNumber())) {
            return false;
        }
        Stress* stress = held != nullptr ? held->getStress() : store->makeStress(&area->position, &area->position).release();
        // The queued call uses this copy in the service, so it does not depend on the page's own
        // area; the neighbour pointers are cleared because they lead into that page.
        menuImage = *area;
        menuImage.previousArea = nullptr;
        menuImage.nextArea = nullptr;
        ElementArea* image = &menuImage;
        later([image, stress, point](ReadAreaInterface* window) { window->showImageSelectMenu(image, stress, point); });
        return true;
    }
    if (isText(area)) {
        TextStress* held = store->findStress(area);
        if (held == nullptr) {
            return false;
        }
        Stress* stress = held->getStress();
        later([stress, point](ReadAreaInterface* window) { window->showSelectMenu(stress, false, point); });
        return true;
    }
    return false;
}

// True means the start is taken: a message is queued and the caller makes no new mark.
bool ReaderServiceFinal::refuseHeldStart(StressService* store, qint64 start)
{
    // The table and the note server know a mark by its start. The window's
    // own place mark gives way; a bookmark is the reader's to remove first.
    TextStress* held = store->getTextStress(start);
    if (held == nullptr || held->getStress()->stressType == StressPositionMark) {
        return false;
    }
    const QString message = held->getStress()->stressType == StressBookmark
                                ? QStringLiteral("此处已有书签, 不能在同一开始位置选择, 请先删除书签 !!")
                                : QStringLiteral("不能在同一开始位置选择　!!");
    later([message](ReadAreaInterface* window) { window->showMessage(message); });
    return true;
}

void ReaderServiceFinal::copyStress(ElementArea* area)
{
    if (!isText(area) || getStressService() == nullptr) {
        return;
    }
    TextStress* held = getStressService()->findStress(area);
    if (held != nullptr) {
        copySelectedText(QString::fromStdString(held->getStress()->content));
    }
}

void ReaderServiceFinal::copySelectedText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

// Counts by walking from the start to the end position. An out_of_range from that walk counts as
// 0, and then onFingerRelease copies nothing and opens no menu.
int ReaderServiceFinal::getCountOfSelectedWords()
{
    TextSelection* selection = getSelection();
    if (selection->isEmpty()) {
        return 0;
    }
    try {
        WordCountTraverser counter(this);
        counter.traverse(selection->getStartPosition(), selection->getEndPosition());
        return counter.getCount();
    } catch (const std::out_of_range& fault) {
        qWarning().noquote() << "ReaderServiceFinal: the selected words cannot be counted:" << fault.what();
        return 0;
    }
}

// With the menu on follow the right button opens nothing. Pop-ups are closed only while nothing is
// selected.
void ReaderServiceFinal::onRightClick(QPoint point)
{
    InputScope scope(this);
    if (!getSelection()->isSelected() && isNeedClose()) {
        closePopupsLater();
    }
    if (isMenuOnFollow()) {
        return;
    }
    ElementArea* area = findElementFromPoint(true, &point);
    if (area != nullptr) {
        copyStress(area);
        showSelectMenu(area, point);
    }
}

void ReaderServiceFinal::onWheetUp()
{
    InputScope scope(this);
    // While pop-ups are listed the wheel neither turns the page nor closes them.
    if (isNeedClose()) {
        return;
    }
    if (turnToPreviousPage()) {
        setUserSelectedCatalog(false);
        requestRemake();
    }
}

void ReaderServiceFinal::onWheetDown()
{
    InputScope scope(this);
    if (isNeedClose()) {
        return;
    }
    // Saves the position like every other forward turn.
    if (turnToNextPage()) {
        // Done only after a real turn, so where no page follows, the entry chosen by hand stays.
        setUserSelectedCatalog(false);
        requestRemake();
    }
}
