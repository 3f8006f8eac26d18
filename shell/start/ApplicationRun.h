#pragma once

#include <QStringList>

#include <functional>

class MainWindow;
class QApplication;

// What main does between the application object and its return, shared with
// the end-to-end test, which starts the application the same way in a
// process of its own: Qt's own texts in the application's language, the
// splash, the reading core's hooks and themes, the cloud kit, the main
// window; then the event loop; then a bounded wait for the upload, job and
// request pools before the kit's clean-up.
class ApplicationRun {
public:
    // Arguments after the program name: "--server URL" points every server
    // address at one host (see ServerAddresses). Uploads need nothing more:
    // the API server issues each one's token. Returns false on a bad command
    // line (the reason is on stderr).
    static bool parseArguments(const QApplication& app);
    static bool applyArguments(const QStringList& arguments);

    // Before the application object: the windows paint with the raster
    // engine alone, so on X the window system's OpenGL, which Qt would load
    // for the process's first window (30-40 ms with a software driver), is
    // left out unless the environment asks for it (QT_XCB_GL_INTEGRATION);
    // where no session bus can be found, the accessibility bridge's look for
    // one fails at once instead of through a fork (SessionBusCheck);
    // fontconfig's set-up begins on a thread of its own (FontConfigStart),
    // the first megabytes of the UI thread's allocation pool are made ready on
    // another (HeapStart), and on X Xlib's locale database and Qt's X
    // platform plugin are loaded on threads of their own (XLocaleStart,
    // PlatformPluginStart).
    static void prepareEnvironment();

    // Runs the application to its end and returns the loop's exit code. Qt's
    // messages go to the application's log from its start on. The picture
    // format plugins load on a thread of their own while the splash shows
    // (PicturePluginStart).
    // The main window shows once the start-up job has loaded the user and
    // the window holds that user's panels and shelf (FirstShow). started,
    // when given, runs once the main window is made (the test drives the
    // window from there).
    static int run(QApplication& app, const std::function<void(MainWindow&)>& started = {});

    // How long the exit waits for each pool.
    static constexpr int ExitWaitMs = 30000;
};
