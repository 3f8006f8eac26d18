#pragma once

#include <QObject>
#include <QRunnable>

#include <memory>

class AbstractReadService;
class ReaderService;
struct PageIndexHandle;

// Prepares the page at which the parse first reached the reader, on the
// window's work pool under the reading service's mutex, so no page is painted
// half prepared; then tells the window the page is ready.
class UpdateReaderThread : public QObject, public QRunnable {
    Q_OBJECT
public:
    // Takes over the handle.
    UpdateReaderThread(PageIndexHandle* handle, AbstractReadService* readService, ReaderService* readerService);
    ~UpdateReaderThread() override;
    void run() override;

signals:
    void updateContent();

private:
    std::unique_ptr<PageIndexHandle> handle;
    AbstractReadService* readService;
    ReaderService* readerService;
};
