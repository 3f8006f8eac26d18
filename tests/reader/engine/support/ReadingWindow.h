#pragma once

#include "core/foundation/model/PageIndexHandle.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/open/ReaderService.h"
#include "tests/reader/engine/support/ParseReportReadArea.h"

#include "app/foundation/paint/PaintService.h"

#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <memory>
#include <string>

// The reading window's part in opening a book, as far as the engine sees it:
// a parse job on a one-thread parse pool, and on finishPart the paragraph
// builder (once) and a page job on a one-thread work pool that prepares the
// first page under the reading service's mutex. Everything else the window
// does is recorded or ignored (ParseReportReadArea).
class ReadingWindow : public ParseReportReadArea {
public:
    ReadingWindow()
    {
        parsePool.setMaxThreadCount(1);
        workPool.setMaxThreadCount(1);
    }

    void finishPart(PageIndexHandle* handle) override
    {
        if (!builderCreated.exchange(true)) {
            service->getAbstractReadService()->createParagraphBuilder();
        }
        // The page job frees the handle, perhaps before this returns.
        const PageIndexHandle reported = *handle;
        ReaderService* reading = service;
        workPool.start([this, reading, handle] {
            {
                std::unique_ptr<PageIndexHandle> owned(handle);
                QMutexLocker locker(reading->getMutex());
                reading->getAbstractReadService()->handleNextPageIndex(owned.get());
                reading->getAbstractReadService()->preparePage();
            }
            std::lock_guard<std::mutex> lock(preparedLock);
            ++preparedPages;
        });
        ParseReportReadArea::finishPart(new PageIndexHandle(reported));
    }

    void finishAll(bool catalogBuilt) override
    {
        if (builderCreated) {
            service->getAbstractReadService()->setParseFinish(true);
        }
        ParseReportReadArea::finishAll(catalogBuilt);
    }

    // The window's parse job: returns at once; parseReturned tells when it ended.
    void startParse(long long position, bool firstOpen)
    {
        ReaderService* reading = service;
        reading->getAbstractReadService()->setParseFinish(false);
        reading->setParseReturned(false);
        parsePool.start([this, reading, position, firstOpen] {
            std::string information;
            code = reading->parseBook(position, firstOpen, &information);
            reading->setParseReturned(true);
        });
    }
    // Waits until the parse and the page job it started have ended.
    int finishOpening()
    {
        parsePool.waitForDone();
        workPool.waitForDone();
        return code;
    }

    PageStyle* getCurrentPageStyle() override { return pageStyle; }

    // What the window's paint handler does: the shown page or spread, under
    // the reading service's mutex, on a white image (the window fills the
    // theme's background itself).
    QImage paint(QSize size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter qp(&image);
        PaintService painter(&qp);
        QMutexLocker locker(service->getMutex());
        AbstractReadService* facade = service->getAbstractReadService();
        facade->paint(&painter, facade->getPageIndexService()->getPageNum());
        return image;
    }

    // How many pages the page jobs have prepared so far.
    int preparedPageCount()
    {
        std::lock_guard<std::mutex> lock(preparedLock);
        return preparedPages;
    }

    ReaderService* service = nullptr;
    PageStyle* pageStyle = nullptr;
    QThreadPool parsePool;
    QThreadPool workPool;
    std::atomic<bool> builderCreated{false};
    std::atomic<int> code{-1};

private:
    std::mutex preparedLock;
    int preparedPages = 0;
};
