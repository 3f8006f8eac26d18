#include "app/foundation/window/WindowSurface.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// Linux 5.14 and later; the value is the kernel's, for older headers.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

WindowSurface::WindowSurface(QWidget* window)
{
    window->winId();
    QBackingStore* store = window->backingStore();
    if (!store) return;
    store->resize(window->size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return;
    auto* image = static_cast<QImage*>(device);
    // constBits: the store's image wraps the store's memory, which bits() might copy.
    auto* bytes = const_cast<unsigned char*>(image->constBits());
    const qsizetype size = image->sizeInBytes();
    const long page = sysconf(_SC_PAGESIZE);
    // The kernel maps every page in one call, without a fault per page (a few
    // milliseconds for a large window where faults cost tens), and writes
    // nothing: done here, with no thread to wait for. Pages shared with
    // other memory at the edges are left to their first use.
    const auto begin = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) / page * page;
    if (end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0) return;
    // A kernel without it: a worker writes each page once.
    touched = std::async(std::launch::async, [bytes, size, page] {
        for (qsizetype at = 0; at < size; at += page) bytes[at] = 0;
    });
}

WindowSurface::~WindowSurface() { wait(); }

void WindowSurface::wait()
{
    if (touched.valid()) touched.get();
}
