#include "app/foundation/window/WindowSurface.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

// Linux 5.14 and later; the value is the kernel's, for older headers.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// Pages the worker maps at once: a stop waits for at most one such step.
constexpr std::uintptr_t PagesPerStep = 32;

// Maps the whole pages of [from, to) in one call, without a fault per page;
// false where the kernel cannot. Pages shared with other memory at the edges
// are left to their first use.
bool map(unsigned char* from, unsigned char* to, std::uintptr_t page)
{
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) / page * page;
    return end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
}

// Makes each page of [from, to) the process's own: mapped, then a read of each
// page is its first use (where the kernel cannot map them, a write of each
// page's first byte as it stands).
void prepare(unsigned char* from, unsigned char* to, std::uintptr_t page)
{
    const bool mapped = map(from, to, page);
    const auto last = reinterpret_cast<std::uintptr_t>(to);
    for (auto at = reinterpret_cast<std::uintptr_t>(from); at < last; at = (at / page + 1) * page) {
        auto* byte = reinterpret_cast<volatile unsigned char*>(at);
        if (mapped) {
            (void)*byte;
        } else {
            *byte = *byte;
        }
    }
}

}  // namespace

WindowSurface::WindowSurface(QWidget* window) : QObject(window)
{
    window->winId();
    QBackingStore* store = window->backingStore();
    // A window already exposed may be painting.
    if (!store || window->testAttribute(Qt::WA_Mapped)) {
        done = true;
        return;
    }
    size = window->size();
    store->resize(size);
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) {
        done = true;
        return;
    }
    auto* image = static_cast<QImage*>(device);
    // constBits: the store's image wraps the store's memory, which bits() might copy.
    auto* bytes = const_cast<unsigned char*>(image->constBits());
    window->installEventFilter(this);
    window->windowHandle()->installEventFilter(this);
    end = bytes + image->sizeInBytes();
    reached = bytes;
    worker = std::thread([this] {
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        for (unsigned char* at = reached; at < end && !stopping.load(std::memory_order_relaxed);) {
            unsigned char* next = std::min(end, at + PagesPerStep * page);
            prepare(at, next, page);
            at = next;
            reached = at;
        }
        done = true;
    });
}

WindowSurface::~WindowSurface() { stop(false); }

bool WindowSurface::eventFilter(QObject* watched, QEvent* event)
{
    // A widget window paints into its store once exposed (and not before),
    // and a new size makes a new store.
    const bool exposed = event->type() == QEvent::Expose;
    const bool resized = event->type() == QEvent::Resize && static_cast<QResizeEvent*>(event)->size() != size;
    const bool drawnUnseen = event->type() == QEvent::Show && watched->isWidgetType() &&
                             static_cast<QWidget*>(watched)->testAttribute(Qt::WA_DontShowOnScreen);
    if (exposed || drawnUnseen) stop(true);
    if (resized) stop(false);
    return false;
}

void WindowSurface::stop(bool painting)
{
    stopping = true;
    if (!worker.joinable()) return;
    worker.join();
    // The rest is mapped at once here, where the paint's faults would map it page by page.
    if (painting) map(reached, end, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)));
    if (auto* window = qobject_cast<QWidget*>(parent())) {
        window->removeEventFilter(this);
        if (window->windowHandle()) window->windowHandle()->removeEventFilter(this);
    }
}
