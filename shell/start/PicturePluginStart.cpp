#include "shell/start/PicturePluginStart.h"

#include "shell/start/EarlyThread.h"

#include <QImageReader>

namespace {

EarlyThread& loading() {
    static EarlyThread thread;
    return thread;
}

}  // namespace

QImage PicturePluginStart::readPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

void PicturePluginStart::begin() {
    // Asking for the formats the plugins read loads every one of them; Qt
    // hands each plugin's object to the UI thread.
    loading().begin([] { QImageReader::supportedImageFormats(); });
}

void PicturePluginStart::finish() { loading().finish(); }
