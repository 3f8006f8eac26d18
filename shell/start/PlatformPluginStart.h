#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The application object's making loads Qt's X platform plugin, and with it
// Qt's X platform library and some twenty X libraries, then its input
// context plugin: mapped, relocated and their symbols looked up on the UI
// thread, two fifths of the application object's making (some 3.9 million
// instructions and a hundred fresh pages). Begun on a thread of its own
// before the application object is made, the loads run beside the
// application object's first steps; Qt's own loads of the same files then
// find them loaded, or wait for the load under way to end.
class PlatformPluginStart {
public:
    // The plugin files the application object will load, in Qt's plugin
    // folder pluginsFolder, with this QT_QPA_PLATFORM, DISPLAY and
    // QT_IM_MODULE: none unless the application will open an X display, nor
    // where the environment sends Qt's search for plugins elsewhere
    // (searchPaths: QT_PLUGIN_PATH and QT_QPA_PLATFORM_PLUGIN_PATH joined);
    // the input context's only when the environment names none, for Qt's own
    // choice on X then (compose sequences).
    static QStringList pluginFiles(const QByteArray& platform, const QByteArray& display, const QByteArray& searchPaths,
                                   const QByteArray& inputModule, const QString& pluginsFolder);

    // Before the application object, once the environment's changes of the
    // start are made; once per process.
    static void begin();
    // Loads files on the thread, in their order (a test's own files).
    static void begin(const QStringList& files);
    // Waits for the loads begun, if any: before the environment changes again.
    static void finish();
};
