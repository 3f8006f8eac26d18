#include "shell/start/PlatformPluginStart.h"

#include <QFileInfo>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>

// The X platform plugin in Qt's plugin folder, and the input context Qt picks
// on X when the environment names none, only where the application opens an
// X display and finds its plugins where Qt installed them.
TEST(PlatformPluginStartTest, PicksThePluginsQtWillLoad) {
    const QString folder = QStringLiteral("/qt/plugins");
    const QString xcb = QStringLiteral("/qt/plugins/platforms/libqxcb.so");
    const QString compose = QStringLiteral("/qt/plugins/platforminputcontexts/libcomposeplatforminputcontextplugin.so");
    struct Case {
        const char* platform;
        const char* display;
        const char* searchPaths;
        const char* inputModule;
        QStringList files;
    };
    const Case cases[] = {
        {"", ":0", "", "", {xcb, compose}},
        {"xcb", ":1", "", "", {xcb, compose}},
        {"xcb", ":1", "", "ibus", {xcb}},
        {"offscreen", ":0", "", "", {}},
        {"", "", "", "", {}},
        {"", ":0", "/elsewhere", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformPluginStart::pluginFiles(c.platform, c.display, c.searchPaths, c.inputModule, folder), c.files)
            << c.platform << " " << c.display << " " << c.searchPaths << " " << c.inputModule;
    }
}

// The loads begun are over at finish(): the plugins are in the process, where
// Qt's own loads find them.
TEST(PlatformPluginStartTest, ThePluginsAreLoadedOnceFinished) {
    const QStringList files =
        PlatformPluginStart::pluginFiles("xcb", ":0", "", "", QLibraryInfo::location(QLibraryInfo::PluginsPath));
    for (const QString& file : files) {
        if (!QFileInfo::exists(file)) GTEST_SKIP() << "no " << qPrintable(file) << " on this system";
    }
    PlatformPluginStart::begin(files);
    PlatformPluginStart::finish();
    for (const QString& file : files) {
        void* handle = dlopen(file.toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr) << qPrintable(file);
        if (handle) dlclose(handle);
    }
}
