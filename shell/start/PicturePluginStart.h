#pragma once

#include <QImage>
#include <QString>

// Qt reads a picture named by its file through the first format plugin that
// says it can, asking every installed plugin before its own PNG reader: the
// process's first such read loads all of them (GIF, ICO, JPEG, SVG with its
// library), some 12 million instructions and the page faults of five
// libraries, which the splash's picture paid on the UI thread. The splash is
// read with the built-in reader alone, and the plugins load on a thread of
// their own meanwhile, so the main window's pictures find them loaded.
class PicturePluginStart {
public:
    // The PNG picture at path, read without asking the plugins.
    static QImage readPng(const QString& path);
    // Starts loading the plugins once per process, once the application
    // object is made; later calls do nothing.
    static void begin();
    // Waits for the loading begun, if any: before the application object goes.
    static void finish();
};
