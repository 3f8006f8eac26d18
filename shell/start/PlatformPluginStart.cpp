#include "shell/start/PlatformPluginStart.h"

#include "shell/start/EarlyThread.h"
#include "shell/start/XLocaleStart.h"

#include <QLibraryInfo>
#include <QtGlobal>

#include <dlfcn.h>

namespace {

EarlyThread& loading() {
    static EarlyThread thread;
    return thread;
}

}  // namespace

QString PlatformPluginStart::pluginFile(const QByteArray& platform, const QByteArray& display,
                                        const QByteArray& searchPaths, const QString& pluginsFolder) {
    if (!XLocaleStart::onX(platform, display) || !searchPaths.isEmpty() || pluginsFolder.isEmpty()) return {};
    return pluginsFolder + QStringLiteral("/platforms/libqxcb.so");
}

void PlatformPluginStart::begin() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    if (!XLocaleStart::onX(platform, display)) return;
    const QString file = pluginFile(platform, display, qgetenv("QT_PLUGIN_PATH") + qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH"),
                                    QLibraryInfo::location(QLibraryInfo::PluginsPath));
    if (!file.isEmpty()) begin(file);
}

void PlatformPluginStart::begin(const QString& file) {
    // As Qt loads a plugin; the handle is kept, as Qt keeps its platform.
    loading().begin([path = file.toLocal8Bit()] { dlopen(path.constData(), RTLD_LAZY); });
}

void PlatformPluginStart::finish() { loading().finish(); }
