// The page painter's book pictures: drawn as the decoder made them, asked for
// when a page is prepared, and ahead for the pages a turn or two away.
#include "app/foundation/paint/PaintService.h"
#include "app/foundation/theme/PageStyle.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "core/foundation/model/Position.h"
#include "core/foundation/model/ReaderImageSizeHY.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TableUnit.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/page/PageIndexService.h"
#include "reader/engine/paint/PagePaintService.h"
#include "reader/engine/paint/PictureDecoder.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/engine/parse/QTBookZipFileService.h"

#include <QThreadPool>

#include <algorithm>
#include <cstdint>

namespace {

QString pictureName(const TextImageElement* image)
{
    return QString::fromStdString(image->archivePath) + QLatin1Char('?') + QString::fromStdString(image->entryName);
}

// The position of the page's start; the book's end for a page that is not there.
std::int64_t startOf(ParseFinishData* data, const PageIndexHandle* page)
{
    if (page == nullptr) {
        return INT64_MAX;
    }
    PageIndexHandle copy = *page;
    Position start(-1, -1, -1);
    data->getPositionByPageIndex(&copy, &start);
    return start.getCurrentNumber() < 0 ? INT64_MAX : start.getCurrentNumber();
}

// The handle count pages on (forward) or back from page; null past the book's edge.
std::unique_ptr<PageIndexHandle> step(ParseFinishData* data, const PageIndexHandle& page, int count, bool forward)
{
    auto handle = std::make_unique<PageIndexHandle>(page);
    for (int i = 0; i < count; ++i) {
        if (!(forward ? data->getNextPage(handle.get()) : data->getPreviousPage(handle.get()))) {
            return nullptr;
        }
    }
    return handle;
}

// Calls visit(image, shown size) for each picture laid out on the side.
template <typename Visit>
void forEachPicture(const TextPage* side, Visit visit)
{
    if (side == nullptr) {
        return;
    }
    for (const TextLine* line : side->lines) {
        for (const ElementArea* area : line->areas) {
            if (area->element != nullptr && area->element->elementType() == TextElement::Image) {
                visit(static_cast<TextImageElement*>(area->element), QSize(area->width, area->height));
            }
        }
        if (line->tableRow == nullptr) {
            continue;
        }
        for (const auto& unit : line->tableRow->units) {
            for (const std::vector<ElementArea*>& cellLine : unit->cellLines) {
                for (const ElementArea* area : cellLine) {
                    if (area->element != nullptr && area->element->elementType() == TextElement::Image) {
                        visit(static_cast<TextImageElement*>(area->element),
                              QSize(area->xEnd - area->xStart, area->yEnd - area->yStart));
                    }
                }
            }
        }
    }
}

}  // namespace

void PagePaintService::listenForPictures()
{
    // The decoder's thread posts the repaint to the painter's thread, where
    // the window is told with the reading mutex free; once the painter is
    // gone the store calls nothing, and a repaint still posted goes with the
    // context it was posted to.
    QObject* context = &pictureCalls;
    AbstractReadService* facade = service;
    pictures->setListener([context, facade] {
        QMetaObject::invokeMethod(
            context,
            [facade] {
                if (ReadAreaInterface* window = facade->getReadAreaInterface()) {
                    window->repaint();
                }
            },
            Qt::QueuedConnection);
    });
}

void PagePaintService::setPictureReader(PictureDecoder::Read read) { pictureReader = std::move(read); }

void PagePaintService::askForPicture(const PictureStore::Request& request, bool urgent, bool awaited)
{
    if (pictures->ask(request, urgent, awaited)) {
        QTBookZipFileService* zip = service->getBookZipFileService();
        PictureDecoder::pool()->start(
            new PictureDecoder(pictures, zip != nullptr ? zip->getArchivePath() : std::string(), pictureReader));
    }
}

QImage PagePaintService::readyPicture(const PictureStore::Request& request)
{
    QImage picture;
    if (pictures->find(request.key, &picture)) {
        return picture;
    }
    // Painted without it, or with the picture at another size scaled, until
    // it is made.
    askForPicture(request, true, true);
    return request.source.fill ? QImage() : pictures->findOtherSize(request.key.name, request.key.grey);
}

PictureStore::Request PagePaintService::pictureRequest(const TextImageElement* image, QSize size)
{
    return {{pictureName(image), size, theme().isEInk}, {image->archivePath, image->entryName, false}};
}

void PagePaintService::drawImage(TextImageElement* image, int x, int y, int width, int height, PaintService* painter)
{
    QImage picture = readyPicture(pictureRequest(image, QSize(width, height)));
    if (!picture.isNull()) {
        painter->drawQImage(QRect(x, y, width, height), picture.rect(), &picture);
    }
}

void PagePaintService::drawBackground(const std::string& archive, const std::string& entry, const QRect& target,
                                      PaintService* painter)
{
    const PictureStore::Request request{
        {QString::fromStdString(archive) + QLatin1Char('?') + QString::fromStdString(entry), target.size(),
         theme().isEInk},
        {archive, entry, true}};
    QImage picture = readyPicture(request);
    if (!picture.isNull()) {
        painter->drawQImage(target, QRect(QPoint(0, 0), target.size()), &picture);
    }
}

void PagePaintService::askForShownPictures()
{
    auto ask = [this](TextImageElement* image, QSize size) { askForPicture(pictureRequest(image, size), true, false); };
    forEachPicture(page->leftPage.get(), ask);
    forEachPicture(page->rightPage.get(), ask);
}

QSize PagePaintService::expectedSize(const TextImageElement* image)
{
    // As the layout places a picture that has its line to itself: at the
    // size the parse recorded, within the row and the page.
    ParseFinishData* data = service->getParseFinishData();
    const std::unique_ptr<ReaderImageSizeHY> recorded =
        data == nullptr ? nullptr : data->getImageThumbnailSize(image->blockIndex, image->imageId);
    if (recorded == nullptr || recorded->width <= 0 || recorded->height <= 0) {
        return QSize();
    }
    long long width = recorded->width;
    long long height = recorded->height;
    const ReadAreaConfig area = config->getCurrentReadAreaConfig();
    if (area.readWidth > 0 && width > area.readWidth) {
        height = std::max(1LL, height * area.readWidth / width);
        width = area.readWidth;
    }
    if (area.readHeight > 0 && height > area.readHeight) {
        width = std::max(1LL, width * area.readHeight / height);
        height = area.readHeight;
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

std::int64_t PagePaintService::scanPictures(std::int64_t from, std::int64_t to, int paragraphs,
                                           const std::function<bool(std::int64_t, TextImageElement*, QSize)>& found)
{
    ParseFinishData* data = service->getParseFinishData();
    Position at;
    at.fromNumber(from);
    int block = at.getBlockIndex();
    int paragraph = at.getParagraphIndex();
    int element = at.getElementIndex();
    int withPictures = -1;
    const int blocks = data->getBlockCount();
    while (block < blocks) {
        const std::int64_t here = Position::makeStaticNumber(block, paragraph, element);
        if (here >= to) {
            return to;
        }
        const int paragraphsInBlock = data->getParagraphCountInBlock(block);
        if (paragraph >= paragraphsInBlock) {
            ++block;
            paragraph = element = 0;
            continue;
        }
        // A block none of whose pictures has a size has no picture among its
        // elements: its paragraphs are counted, not built, and where the count
        // ends inside it the next look goes on from there. One whose data is
        // not in its file yet ends the look, as its load would.
        if (block != withPictures && !data->hasSizedImages(block)) {
            if (data->getBlockDataSize(block) == 0 && data->getBlockDataWritten(block) == 0) {
                return here;
            }
            if (paragraphsInBlock - paragraph > paragraphs) {
                return std::min(to, Position::makeStaticNumber(block, paragraph + std::max(paragraphs, 0), 0));
            }
            paragraphs -= paragraphsInBlock - paragraph;
            ++block;
            paragraph = element = 0;
            continue;
        }
        withPictures = block;
        Position start(block, paragraph, 0);
        TextParagraphService* p = --paragraphs < 0 ? nullptr : service->loadTextParagraphService(&start);
        if (p == nullptr) {
            return here;
        }
        const int count = static_cast<int>(p->getParagraphElementCount());
        for (int i = element; p->getHasImage() && i < count; ++i) {
            const std::int64_t position = Position::makeStaticNumber(block, paragraph, i);
            if (position >= to) {
                return to;
            }
            auto* image = dynamic_cast<TextImageElement*>(p->getElement(i));
            const QSize size = image == nullptr ? QSize() : expectedSize(image);
            if (size.isValid() && !found(position, image, size)) {
                return position;
            }
        }
        ++paragraph;
        element = 0;
    }
    return to;
}

void PagePaintService::askAroundShown(
    const std::function<void(ParseFinishData*, const PageIndexHandle&, int)>& onward)
{
    ParseFinishData* data = service->getParseFinishData();
    PageIndexService* pages = service->getPageIndexService();
    if (data == nullptr || pages == nullptr || pages->getPageIndexLeft() == nullptr) {
        return;
    }
    const PageIndexHandle shown = *pages->getPageIndexLeft();
    // A page may lie below 0 in its block (after a re-layout from inside it).
    if (shown.blockIndex < 0) {
        return;
    }
    const int perTurn = pages->getPageNum() == PageIndexService::DoublePage ? 2 : 1;
    // The next turns first: a reader mostly reads on, and quick turns must
    // not outrun what is made for them; then the turn back.
    if (const auto after = step(data, shown, perTurn, true)) {
        onward(data, *after, perTurn);
    }
    if (const auto before = step(data, shown, perTurn, false)) {
        scanPictures(startOf(data, before.get()), startOf(data, &shown), PreloadParagraphsPerPage * perTurn,
                     [this](std::int64_t, TextImageElement* image, QSize size) {
                         askForPicture(pictureRequest(image, size), false, false);
                         return true;
                     });
    }
}

void PagePaintService::preloadNeighbourPictures()
{
    askAroundShown([this](ParseFinishData* data, const PageIndexHandle& next, int perTurn) {
        lookAhead(data, next, perTurn);
    });
}

void PagePaintService::askForRestingPictures()
{
    askAroundShown([this](ParseFinishData* data, const PageIndexHandle& next, int perTurn) {
        PageIndexHandle last = next;
        int steps = 0;
        while (steps < RestTurns * perTurn && data->getNextPage(&last)) {
            ++steps;
        }
        const std::int64_t end = steps == RestTurns * perTurn ? startOf(data, &last) : INT64_MAX;
        for (const AheadPicture& picture : ahead.found) {
            if (picture.at < end) {
                askForPicture(picture.request, false, false);
            }
        }
    });
}

void PagePaintService::lookAhead(ParseFinishData* data, const PageIndexHandle& next, int perTurn)
{
    const std::int64_t start = startOf(data, &next);
    if (start == INT64_MAX) {
        return;
    }
    // The pages up to PreloadTurns turns on, as far as the parse knows them.
    PageIndexHandle last = next;
    int steps = 0;
    while (steps < PreloadTurns * perTurn && data->getNextPage(&last)) {
        ++steps;
    }
    const std::int64_t lastStart = startOf(data, &last);
    const std::int64_t end = steps == PreloadTurns * perTurn ? lastStart : INT64_MAX;
    // What lies before a known page's start, or in a block whose size is
    // known, is read to its end (the pages may lag behind, as while a
    // re-layout paginates); elsewhere the parse may still add paragraphs, so
    // what is read there is read again.
    const std::int64_t paginated = lastStart == INT64_MAX ? start : lastStart;
    auto settledUpTo = [&](std::int64_t reached) {
        Position at;
        at.fromNumber(std::max(paginated, ahead.scanned));
        const int blocks = data->getBlockCount();
        for (int block = at.getBlockIndex(); block < blocks && Position::makeStaticNumber(block, 0, 0) < reached;
             ++block) {
            if (data->getBlockDataSize(block) <= 0) {
                return std::max(paginated, std::min(reached, Position::makeStaticNumber(block, 0, 0)));
            }
        }
        return reached;
    };

    const ReadAreaConfig areaConfig = config->getCurrentReadAreaConfig();
    const QSize area(areaConfig.readWidth, areaConfig.readHeight);
    const bool grey = theme().isEInk;
    int paragraphs = PreloadParagraphsPerPage * perTurn;
    if (start < ahead.from || start > ahead.scanned || area != ahead.area || grey != ahead.grey) {
        ahead = AheadScan{start, start, {}, area, grey};
        paragraphs = PreloadParagraphsAfterJump;
    }
    // Pictures of the shown page are asked for as shown; those behind are drawn.
    auto passed = std::find_if(ahead.found.begin(), ahead.found.end(),
                               [start](const AheadPicture& picture) { return picture.at >= start; });
    ahead.found.erase(ahead.found.begin(), passed);
    ahead.from = start;
    if (ahead.scanned > end) {
        auto beyond = std::find_if(ahead.found.begin(), ahead.found.end(),
                                   [end](const AheadPicture& picture) { return picture.at >= end; });
        ahead.found.erase(beyond, ahead.found.end());
        ahead.scanned = end;
    }

    // What the pictures asked for ahead will hold once made: within half the
    // store's budget, they do not push out one another (or the shown page's)
    // before they are drawn.
    const std::size_t room = pictures->budgetBytes() / 2;
    std::size_t held = 0;
    for (const AheadPicture& picture : ahead.found) {
        held += picture.bytes;
    }
    std::vector<AheadPicture> found;
    std::vector<AheadPicture> unsettled;
    if (ahead.scanned < end && held <= room) {
        const std::int64_t reached = scanPictures(
            ahead.scanned, end, paragraphs,
            [&](std::int64_t at, TextImageElement* image, QSize size) {
                const std::size_t bytes = 4u * static_cast<std::size_t>(size.width()) * size.height();
                if (held + bytes > room) {
                    return false;
                }
                held += bytes;
                found.push_back({at, pictureRequest(image, size), bytes});
                return true;
            });
        const std::int64_t settled = settledUpTo(reached);
        for (AheadPicture& picture : found) {
            (picture.at < settled ? ahead.found : unsettled).push_back(std::move(picture));
        }
        ahead.scanned = std::max(ahead.scanned, settled);
    }
    for (const AheadPicture& picture : ahead.found) {
        askForPicture(picture.request, false, false);
    }
    for (const AheadPicture& picture : unsettled) {
        askForPicture(picture.request, false, false);
    }
}

void PagePaintService::waitForPictures() { pictures->waitUntilMade(); }

void PagePaintService::waitForPicturesPaintedWithout() { pictures->waitUntilAwaitedMade(); }
