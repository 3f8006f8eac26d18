#include "shell/start/PlatformPluginStart.h"

#include <QFileInfo>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>

// The X platform plugin in Qt's plugin folder, only where the application
// opens an X display and finds its plugins where Qt installed them.
TEST(PlatformPluginStartTest, PicksTheXPluginOnlyWhereQtWillLoadIt) {
    const QString folder = QStringLiteral("/qt/plugins");
    const QString xcb = QStringLiteral("/qt/plugins/platforms/libqxcb.so");
    struct Case {
        const char* platform;
        const char* display;
        const char* searchPaths;
        QString file;
    };
    const Case cases[] = {
        {"", ":0", "", xcb},
        {"xcb", ":1", "", xcb},
        {"offscreen", ":0", "", QString()},
        {"", "", "", QString()},
        {"", ":0", "/elsewhere", QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformPluginStart::pluginFile(c.platform, c.display, c.searchPaths, folder), c.file)
            << c.platform << " " << c.display << " " << c.searchPaths;
    }
}

// The load begun is over at finish(): the plugin is in the process, where
// Qt's own load finds it.
TEST(PlatformPluginStartTest, ThePluginIsLoadedOnceFinished) {
    const QString file = PlatformPluginStart::pluginFile("xcb", ":0", "", QLibraryInfo::location(QLibraryInfo::PluginsPath));
    if (!QFileInfo::exists(file)) GTEST_SKIP() << "no X platform plugin on this system";
    PlatformPluginStart::begin(file);
    PlatformPluginStart::finish();
    void* handle = dlopen(file.toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    if (handle) dlclose(handle);
}
