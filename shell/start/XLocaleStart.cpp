#include "shell/start/XLocaleStart.h"

#include "shell/start/EarlyThread.h"

#include <QtGlobal>

#include <X11/Xlib.h>

#include <clocale>

namespace {

EarlyThread& loading() {
    static EarlyThread thread;
    return thread;
}

}  // namespace

bool XLocaleStart::onX(const QByteArray& platform, const QByteArray& display) {
    // Qt's own choice when the environment names no platform is X.
    return !display.isEmpty() && (platform.isEmpty() || platform.startsWith("xcb"));
}

void XLocaleStart::begin() { begin(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY")); }

void XLocaleStart::begin(const QByteArray& platform, const QByteArray& display) {
    static bool begun = false;
    if (begun || !onX(platform, display)) return;
    begun = true;
    std::setlocale(LC_ALL, "");
    // Xlib's own locks, which Qt's X platform turns on anyway when it loads:
    // the title may come while the thread still loads.
    XInitThreads();
    loading().begin([] { XSupportsLocale(); });
}

void XLocaleStart::finish() { loading().finish(); }
