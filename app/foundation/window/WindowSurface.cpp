#include "app/foundation/window/WindowSurface.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <unistd.h>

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
    touched = std::async(std::launch::async, [bytes, size] {
        const long page = sysconf(_SC_PAGESIZE);
        for (qsizetype at = 0; at < size; at += page) bytes[at] = 0;
    });
}

WindowSurface::~WindowSurface() { wait(); }

void WindowSurface::wait()
{
    if (touched.valid()) touched.get();
}
