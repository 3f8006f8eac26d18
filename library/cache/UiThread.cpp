/*
 * Compares the calling thread with the application object's and, on a mismatch, logs first, since
 * the assert may end a debug build before anything later runs.
 */
#include "library/cache/UiThread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

bool UiThread::check(const char* operation) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) return true;
    qCritical("%s: the library caches change on the UI thread only; refused", operation);
    Q_ASSERT_X(false, operation, "library caches changed off the UI thread");
    return false;
}
