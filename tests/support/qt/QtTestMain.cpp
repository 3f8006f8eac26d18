// The one main of every Qt test program. Before the application object exists
// it points HOME at a fresh temporary folder (the application keeps its
// database, folders and log under HOME) and selects the offscreen platform, so
// no test touches the real home folder or needs a display. Built twice: with
// LUMENARY_QT_TEST_WIDGETS for programs that test widgets (a QApplication),
// without for those that must link no Qt Widgets (a QGuiApplication).
#ifdef LUMENARY_QT_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include "app/foundation/util/ProcessState.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// Qt 5.15's offscreen platform never frees its screen (QScreen, its platform
// screen and their private parts); LeakSanitizer would fail every Qt test
// program on that alone. Qt's libraries carry no frame pointers, so the
// reported stacks are one Qt frame deep: these entries name exactly those
// frames. Leaks of the project's own objects still show as direct leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {
// Every case starts from the starting values of the process-wide state, and
// leaves no object behind that was only waiting for deleteLater (a job whose
// case ended right after its last signal).
class ProcessStateReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProcessState::resetAll();
    }
};
}  // namespace

int main(int argc, char** argv) {
    // Static, so that a case ending its process with std::exit (a death
    // test's child, which runs this main anew) still removes its HOME.
    static QTemporaryDir home(QDir::tempPath() + "/lumenary-test-home-XXXXXX");
    if (!home.isValid()) return 2;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
    return RUN_ALL_TESTS();
}
