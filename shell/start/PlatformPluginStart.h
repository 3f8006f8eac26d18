#pragma once

#include <QByteArray>
#include <QString>

// The application object's making loads Qt's X platform plugin, and with it
// Qt's X platform library and some twenty X libraries: mapped, relocated and
// their symbols looked up on the UI thread, a third of the application
// object's making (some 3.5 million instructions and a hundred fresh pages).
// Begun on a thread of its own before the application object is made, the
// load runs beside the application object's first steps; Qt's own load of the
// same file then finds it loaded, or waits for the load under way to end.
class PlatformPluginStart {
public:
    // The plugin file the application object will load, in Qt's plugin folder
    // pluginsFolder, with this QT_QPA_PLATFORM and DISPLAY: empty unless the
    // application will open an X display, and where the environment sends
    // Qt's search for plugins elsewhere (searchPaths: QT_PLUGIN_PATH and
    // QT_QPA_PLATFORM_PLUGIN_PATH joined).
    static QString pluginFile(const QByteArray& platform, const QByteArray& display, const QByteArray& searchPaths,
                              const QString& pluginsFolder);

    // Before the application object, once the environment's changes of the
    // start are made; once per process.
    static void begin();
    // Loads file on the thread (a test's own file).
    static void begin(const QString& file);
    // Waits for the load begun, if any: before the environment changes again.
    static void finish();
};
