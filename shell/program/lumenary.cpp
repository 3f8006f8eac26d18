// lumenary [--server URL]
// The application: the main window with the shelf, reading and mind-map
// windows. --server points every server address at one stand-in.

#include "shell/start/ApplicationRun.h"

#include <QApplication>

int main(int argc, char** argv) {
    ApplicationRun::prepareEnvironment();
    QApplication app(argc, argv);
    if (!ApplicationRun::parseArguments(app)) return 2;
    return ApplicationRun::run(app);
}
