// The one main of every Qt test program. Before the QApplication exists it
// points HOME at a fresh temporary folder (the application keeps its database,
// folders and log under HOME) and selects the offscreen platform, so no test
// touches the real home folder or needs a display.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Qt's offscreen platform never frees its screen when the application ends.
// Holding it here keeps it reachable, so the leak check reports only our leaks.
QScreen* volatile offscreenScreen = nullptr;
}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + "/lumenary-test-home-XXXXXX");
    if (!home.isValid()) return 2;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    offscreenScreen = QGuiApplication::primaryScreen();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
