/*
 * Makes a sessionBus() call on an early thread, which begin() and finish() share through look()'s
 * static object.
 */
#include "shell/start/SessionBusStart.h"

#include "shell/start/EarlyThread.h"

#include <QDBusConnection>

namespace {

EarlyThread& look() {
    static EarlyThread thread;
    return thread;
}

}  // namespace

void SessionBusStart::begin() { look().begin([] { QDBusConnection::sessionBus(); }); }

void SessionBusStart::finish() { look().finish(); }
