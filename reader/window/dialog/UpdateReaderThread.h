#pragma once

#include <QRunnable>

#include <functional>
#include <memory>

class AbstractReadService;
class ReaderService;
struct PageIndexHandle;

// Prepares the page at which the parse first reached the reader, on the
// window's work pool under the reading service's mutex, so no page is painted
// half prepared; then tells the window the page is ready. A page of a layout
// that a later one replaced before the job ran is not shown.
class UpdateReaderThread : public QRunnable {
public:
    // Takes over the handle, a page of the layout begun last. prepared runs
    // on the pool's thread once the page is ready.
    UpdateReaderThread(PageIndexHandle* handle, AbstractReadService* readService, ReaderService* readerService,
                       std::function<void()> prepared);
    ~UpdateReaderThread() override;

    void run() override;

private:
    std::unique_ptr<PageIndexHandle> handle;
    int layout;
    AbstractReadService* readService;
    ReaderService* readerService;
    std::function<void()> prepared;
};
