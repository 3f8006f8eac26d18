#pragma once

#include <QObject>
#include <QSize>

#include <atomic>
#include <thread>

class QWidget;

// The drawing memory of a top-level window, made ready on a worker while the
// window's contents are still being built and until it is first shown. The
// first paint of a large window otherwise writes to megabytes of memory the
// process has never touched, and on some machines each fresh page costs
// several microseconds at its first use by the process, even one the kernel
// has already mapped; the worker's first use takes that cost off the UI
// thread. Its native window and backing store are made at the window's size.
// The window paints into its store only once it is exposed: the worker stops
// there (or at a resize, or when the window goes), so the two never touch the
// store at once; what it has not reached by then is mapped in one call there.
// A window whose updates are off paints nothing at its expose: the worker goes
// on until the window's owner says it is about to paint (beforeFirstPaint).
// A child of the window, deleted before the window's store is.
class WindowSurface : public QObject {
public:
    // The window must have its final size and window flags: a resize or a new
    // native window makes a new store.
    explicit WindowSurface(QWidget* window);
    ~WindowSurface() override;

    // Whether the worker is over (reached the store's end, or stopped).
    bool finished() const { return done.load(); }
    // Ends the worker: the window, exposed with its updates off, is about to
    // have them on and paint.
    void beforeFirstPaint() { stop(true); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Ends the worker; with painting, the window is about to paint into the store.
    void stop(bool painting);

    QSize size;
    std::atomic<bool> stopping{false};
    std::atomic<bool> done{false};
    // The store's bytes; the worker has made [start, reached) ready.
    unsigned char* reached = nullptr;
    unsigned char* end = nullptr;
    std::thread worker;
};
