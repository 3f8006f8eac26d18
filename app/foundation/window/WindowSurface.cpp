#include "app/foundation/window/WindowSurface.h"

#include "app/foundation/system/FreshMemory.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

// Pages the worker makes ready at once: a stop waits for at most one such step.
constexpr std::uintptr_t PagesPerStep = 32;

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
        const auto step = PagesPerStep * static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        for (unsigned char* at = reached; at < end && !stopping.load(std::memory_order_relaxed);) {
            unsigned char* next = end - at > static_cast<std::ptrdiff_t>(step) ? at + step : end;
            FreshMemory::makeOwn(at, next);
            at = next;
            reached = at;
        }
        done = true;
    });
}

WindowSurface::~WindowSurface() { stop(false); }

bool WindowSurface::eventFilter(QObject* watched, QEvent* event)
{
    // A widget window paints into its store once exposed with its updates on
    // (and not before), and a new size makes a new store.
    auto* window = static_cast<QWidget*>(parent());
    const bool exposed = event->type() == QEvent::Expose && window->updatesEnabled();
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
    if (painting) FreshMemory::map(reached, end);
    if (auto* window = qobject_cast<QWidget*>(parent())) {
        window->removeEventFilter(this);
        if (window->windowHandle()) window->windowHandle()->removeEventFilter(this);
    }
}
