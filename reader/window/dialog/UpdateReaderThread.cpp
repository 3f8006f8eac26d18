/*
 * Moves the reading service on to a waiting page index, prepares that page and then runs a
 * callback.
 */
#include "reader/window/dialog/UpdateReaderThread.h"

#include "core/foundation/model/PageIndexHandle.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/open/ReaderService.h"

#include <QMutexLocker>

UpdateReaderThread::UpdateReaderThread(PageIndexHandle* handle, AbstractReadService* readService,
                                       ReaderService* readerService, std::function<void()> prepared)
    : handle(handle),
      layout(readService->currentLayout()),
      readService(readService),
      readerService(readerService),
      prepared(std::move(prepared))
{
}

UpdateReaderThread::~UpdateReaderThread() = default;

void UpdateReaderThread::run()
{
    {
        QMutexLocker locker(readerService->getMutex());
        // The constructor noted the layout number; if another is current now, the job ends here
        // and prepared is never called.
        if (readService->currentLayout() != layout) {
            return;
        }
        readService->handleNextPageIndex(handle.get());
        handle.reset();
        readService->preparePage();
    }
    // Outside the block, so the mutex is already released when the callback runs.
    prepared();
}
