#include "shell/start/PlatformPluginStart.h"

#include <QByteArrayList>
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
    // The environment's QT_QPA_PLATFORM, DISPLAY, plugin search paths and
    // QT_IM_MODULE, and the files.
    struct Case {
        QByteArrayList environment;
        QStringList files;
    };
    const Case cases[] = {
        {{"", ":0", "", ""}, {xcb, compose}},
        {{"xcb", ":1", "", ""}, {xcb, compose}},
        {{"xcb", ":1", "", "ibus"}, {xcb}},
        {{"offscreen", ":0", "", ""}, {}},
        {{"", "", "", ""}, {}},
        {{"", ":0", "/elsewhere", ""}, {}},
    };
    for (const Case& c : cases) {
        const QByteArrayList& e = c.environment;
        EXPECT_EQ(PlatformPluginStart::pluginFiles(e[0], e[1], e[2], e[3], folder), c.files) << e.join(' ').constData();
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
