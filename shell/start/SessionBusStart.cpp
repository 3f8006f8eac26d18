#include "shell/start/SessionBusStart.h"

#include "shell/start/EarlyThread.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QtGlobal>

namespace {

EarlyThread& connecting() {
    static EarlyThread thread;
    return thread;
}

// The platform Qt will load: xcb unless the environment names another.
bool onX() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform.isEmpty() ? !qEnvironmentVariableIsEmpty("DISPLAY") : platform.startsWith("xcb");
}

}  // namespace

void SessionBusStart::begin() {
    if (onX()) connecting().begin([] { QDBusConnection::sessionBus(); });
}

void SessionBusStart::finish() { connecting().finish(); }
