#pragma once

#include <QByteArray>

// On X, the application object's making sets the title of a window of Qt's
// own (its selection owner's), and with it Xlib loads its locale database for
// the process's locale: some two million instructions reading and parsing the
// files of /usr/share/X11/locale, a fifth of the application object's making,
// on the UI thread. Begun on a thread of its own before the application
// object is made, the database is loaded beside the platform plugin's loading
// and Qt's title finds it in Xlib's list of loaded locales. The process's
// locale is set from the environment first, as the application object sets
// it, so the thread loads the locale Qt's title asks for; the application
// object's own setting then names the same locale and changes nothing the
// thread reads.
class XLocaleStart {
public:
    // Whether the application will open an X display with this
    // QT_QPA_PLATFORM and DISPLAY.
    static bool onX(const QByteArray& platform, const QByteArray& display);

    // Before the application object, after the environment's changes of the
    // start and before any other start-up thread that reads the locale; does
    // nothing unless the application will run on X. Once per process.
    static void begin();
    static void begin(const QByteArray& platform, const QByteArray& display);
    // Waits for the load begun, if any: before the environment changes again.
    static void finish();
};
