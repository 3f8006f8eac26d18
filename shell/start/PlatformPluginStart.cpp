/*
 * Works out from the environment which plugin files to load, then opens them with dlopen on a
 * background thread. The variables are read on the calling thread, so the worker gets only
 * finished paths.
 */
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

QStringList PlatformPluginStart::pluginFiles(const QByteArray& platform, const QByteArray& display,
                                             const QByteArray& searchPaths, const QByteArray& inputModule,
                                             const QString& pluginsFolder) {
    // With folder /p, an X display, no search paths and no input module, the list is
    // /p/platforms/libqxcb.so, then the compose plugin; with QT_IM_MODULE=ibus, only the first.
    if (!XLocaleStart::onX(platform, display) || !searchPaths.isEmpty() || pluginsFolder.isEmpty()) return {};
    QStringList files{pluginsFolder + QStringLiteral("/platforms/libqxcb.so")};
    if (inputModule.isEmpty()) {
        files << pluginsFolder + QStringLiteral("/platforminputcontexts/libcomposeplatforminputcontextplugin.so");
    }
    return files;
}

void PlatformPluginStart::begin() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    if (!XLocaleStart::onX(platform, display)) return;
    // The two search paths are joined only to be tested for emptiness: either one set gives no
    // files.
    const QStringList files =
        pluginFiles(platform, display, qgetenv("QT_PLUGIN_PATH") + qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH"),
                    qgetenv("QT_IM_MODULE"), QLibraryInfo::location(QLibraryInfo::PluginsPath));
    if (!files.isEmpty()) begin(files);
}

void PlatformPluginStart::begin(const QStringList& files) {
    QList<QByteArray> paths;
    for (const QString& file : files) paths << file.toLocal8Bit();
    // As Qt loads a plugin; the handles are kept, as Qt keeps these plugins.
    loading().begin([paths] {
        // A failed load is ignored and the loop goes on to the next path.
        for (const QByteArray& path : paths) dlopen(path.constData(), RTLD_LAZY);
    });
}

void PlatformPluginStart::finish() { loading().finish(); }
