#pragma once

#include <future>

class QWidget;

// The drawing memory of a top-level window, made ready while the window's
// contents are still being built. The first paint of a large window otherwise
// writes to megabytes of memory the process has never touched, and on some
// machines each fresh page costs tens of microseconds on the UI thread. Its
// native window and backing store are made at the window's size, and every
// page of the store is mapped at once by the kernel; a kernel that cannot
// has a worker write each page once, and wait() returns when it is done.
// Nothing paints a window's store before the window is shown, so the
// worker's writes come first: call wait() before show().
class WindowSurface {
public:
    // The window must have its final size; a later resize makes a new store.
    explicit WindowSurface(QWidget* window);
    ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    void wait();

private:
    std::future<void> touched;
};
