// The page painter's book pictures: drawn from its cache, decoded ahead for
// the neighbouring pages on the work pool.
#include "app/foundation/paint/PaintService.h"
#include "app/foundation/theme/PageStyle.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "core/foundation/model/Position.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/page/PageIndexService.h"
#include "reader/engine/paint/PagePaintService.h"
#include "reader/engine/paint/PicturePreloader.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/engine/parse/QTBookZipFileService.h"

#include <QThreadPool>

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

}  // namespace

void PagePaintService::drawImage(TextImageElement* image, int x, int y, int width, int height, PaintService* painter)
{
    const QString name = pictureName(image);
    QPixmap picture = pictures.get(name, QSize(width, height), theme().isEInk, [&] {
        const QImage ready = decodedAhead->take(name);
        if (!ready.isNull()) {
            return QPixmap::fromImage(ready);
        }
        ++decodedWhilePainting;
        return readImage(image->archivePath, image->entryName);
    });
    if (!picture.isNull()) {
        painter->drawImage(x, y, width, height, &picture);
    }
}

void PagePaintService::preloadNeighbourPictures()
{
    ParseFinishData* data = service->getParseFinishData();
    PageIndexService* pages = service->getPageIndexService();
    QThreadPool* pool = service->getPool();
    QTBookZipFileService* zip = service->getBookZipFileService();
    if (data == nullptr || pages == nullptr || pool == nullptr || zip == nullptr || pages->getPageIndexLeft() == nullptr) {
        return;
    }
    const PageIndexHandle shown = *pages->getPageIndexLeft();
    if (shown.blockIndex < 0 || shown.pageIndex < 0) {
        return;
    }
    const int perTurn = pages->getPageNum() == PageIndexService::DoublePage ? 2 : 1;
    std::vector<PicturePreloader::Picture> wanted;
    // The pictures of the paragraphs from one page start up to another.
    auto collect = [&](std::int64_t from, std::int64_t to) {
        if (from >= to) {
            return;
        }
        Position at;
        at.fromNumber(from);
        int block = at.getBlockIndex();
        int paragraph = at.getParagraphIndex();
        int element = at.getElementIndex();
        while (block < data->getBlockCount() && Position::makeStaticNumber(block, paragraph, element) < to) {
            if (paragraph >= data->getParagraphCountInBlock(block)) {
                ++block;
                paragraph = element = 0;
                continue;
            }
            Position here(block, paragraph, 0);
            TextParagraphService* p = service->loadTextParagraphService(&here);
            if (p == nullptr) {
                return;
            }
            const int count = static_cast<int>(p->getParagraphElementCount());
            for (int i = element; p->getHasImage() && i < count; ++i) {
                if (Position::makeStaticNumber(block, paragraph, i) >= to) {
                    break;
                }
                auto* image = dynamic_cast<TextImageElement*>(p->getElement(i));
                if (image != nullptr && !pictures.holds(pictureName(image)) &&
                    decodedAhead->claim(pictureName(image))) {
                    wanted.push_back({pictureName(image), image->archivePath, image->entryName});
                }
            }
            ++paragraph;
            element = 0;
        }
    };
    if (const auto after = step(data, shown, perTurn, true)) {
        const auto end = step(data, *after, perTurn, true);
        collect(startOf(data, after.get()), startOf(data, end.get()));
    }
    if (const auto before = step(data, shown, perTurn, false)) {
        collect(startOf(data, before.get()), startOf(data, &shown));
    }
    if (!wanted.empty()) {
        pool->start(new PicturePreloader(zip->getArchivePath(), std::move(wanted), decodedAhead));
    }
}
