#pragma once

#include <QByteArray>

// On X, the first window shown makes Qt's accessibility bridge look for the
// session bus, on the UI thread, which waits for the answer. With no address
// in the environment and no bus at the user's runtime folder, libdbus then
// forks the whole process to run "dbus-launch --autolaunch", looked for in
// its own folder and along PATH: where it is not installed either, the look
// can only fail, and the fork (every page table of the process copied, every
// page the UI thread writes meanwhile copied again) and the wait for the
// child cost the start tens of milliseconds on some machines for nothing.
// There, the look is pointed at an address that fails at once; the
// environment is put back once the first window is shown, so programs the
// application starts later (the browser) see it as it was. With a bus to
// find, or a dbus-launch to start one, nothing changes.
class SessionBusCheck {
public:
    // Where libdbus looks for dbus-launch before PATH.
    static constexpr const char* LaunchFolder = "/usr/bin";
    // Where the look is pointed when no bus can be found: not a socket, so
    // the connection is refused at once.
    static constexpr const char* NoBusAddress = "unix:path=/dev/null";

    // Before the application object and before any other thread starts.
    static void begin(const QByteArray& launchFolder = LaunchFolder);
    // After the first window is shown, once no other start-up thread that
    // reads the environment runs.
    static void end();

    // Whether libdbus could find or start a session bus with this
    // environment: an address, a socket at RUNTIME/bus, or a dbus-launch in
    // launchFolder or along path.
    static bool busCanBeFound(const QByteArray& address, const QByteArray& runtime, const QByteArray& path,
                              const QByteArray& launchFolder);
};
