/*
 * Decides from the environment whether a session bus can be found, and sets a substitute address
 * for a start that has none. begin() tests and sets, end() undoes. The flag pointed carries the
 * outcome between them, so end() leaves alone an address that begin() did not set.
 */
#include "shell/start/SessionBusCheck.h"

#include <QList>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* AddressVariable = "DBUS_SESSION_BUS_ADDRESS";

bool pointed = false;

bool isSocket(const QByteArray& path) {
    struct stat status {};
    return stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// An empty entry of PATH is the current folder, as for execvp.
bool isProgram(const QByteArray& folder) {
    return access(((folder.isEmpty() ? QByteArray(".") : folder) + "/dbus-launch").constData(), X_OK) == 0;
}

}  // namespace

bool SessionBusCheck::busCanBeFound(const QByteArray& address, const QByteArray& runtime, const QByteArray& path,
                                    const QByteArray& launchFolder) {
    if (!address.isEmpty()) return true;
    if (!runtime.isEmpty() && isSocket(runtime + "/bus")) return true;
    if (!launchFolder.isEmpty() && isProgram(launchFolder)) return true;
    // split keeps empty entries, so "/bin::/usr/bin" tries three folders, the second being the
    // current one.
    for (const QByteArray& folder : path.split(':')) {
        if (isProgram(folder)) return true;
    }
    return false;
}

void SessionBusCheck::begin(const QByteArray& launchFolder) {
    // Without PATH, execvp looks in its own default.
    const QByteArray path = qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : QByteArray("/bin:/usr/bin");
    if (pointed || busCanBeFound(qgetenv(AddressVariable), qgetenv("XDG_RUNTIME_DIR"), path, launchFolder)) return;
    qputenv(AddressVariable, NoBusAddress);
    pointed = true;
}

void SessionBusCheck::end() {
    if (!pointed) return;
    // No old value needs saving: begin() sets the variable only when it was empty or absent.
    qunsetenv(AddressVariable);
    pointed = false;
}
