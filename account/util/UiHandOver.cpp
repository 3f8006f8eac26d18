/*
 * Runs work directly when already on the application's thread, else posts it to that thread's
 * event queue without waiting for it.
 */
#include "account/util/UiHandOver.h"

#include <QCoreApplication>
#include <QThread>

void UiHandOver::run(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}
