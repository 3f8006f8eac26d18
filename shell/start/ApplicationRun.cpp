#include "shell/start/ApplicationRun.h"

#include "app/foundation/http/BusinessService.h"
#include "app/foundation/log/QTLogService.h"
#include "app/foundation/pixmap/PixelPicture.h"
#include "app/foundation/system/SystemService.h"
#include "app/foundation/window/MapExposeFilter.h"
#include "hub/AppService.h"
#include "hub/Presenter.h"
#include "library/transfer/FileUpLoadService.h"
#include "platform/cloudkit/CloudKit.h"
#include "reader/engine/local/ReaderInitService.h"
#include "shell/main/AppServiceBuilder.h"
#include "shell/main/MainWindow.h"
#include "shell/start/FirstShow.h"
#include "shell/start/FontConfigStart.h"
#include "shell/start/FontDatabaseStart.h"
#include "shell/start/HeapStart.h"
#include "shell/start/PicturePluginStart.h"
#include "shell/start/PlatformPluginStart.h"
#include "shell/start/QtPresenter.h"
#include "shell/start/QtTranslation.h"
#include "shell/start/ServerAddresses.h"
#include "shell/start/SessionBusCheck.h"
#include "shell/start/SessionBusStart.h"
#include "shell/start/SplashHandOver.h"
#include "shell/start/XLocaleStart.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSplashScreen>
#include <QStringList>
#include <QThreadPool>

#include <cstdio>
#include <utility>

void ApplicationRun::prepareEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    SessionBusCheck::begin();
    HeapStart::begin();
    XLocaleStart::begin();
    PlatformPluginStart::begin();
    FontConfigStart::begin();
}

bool ApplicationRun::parseArguments(const QApplication& app) { return applyArguments(app.arguments().mid(1)); }

bool ApplicationRun::applyArguments(const QStringList& arguments) {
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--server") && i + 1 < arguments.size()) {
            const QString url = arguments[++i];
            if (!ServerAddresses::pointAllAt(url)) {
                std::fprintf(stderr, "lumenary: --server needs an http(s) address, not \"%s\"\n", qPrintable(url));
                return false;
            }
        } else {
            std::fprintf(stderr, "usage: lumenary [--server URL]\n");
            return false;
        }
    }
    return true;
}

int ApplicationRun::run(QApplication& app, const std::function<void(MainWindow&)>& started) {
    // Qt's messages go to the log, whose file the start-up job names; the
    // window's first requests and the job's first steps come before it.
    QTLogService::holdUntilStarted();
    // Needs the application object; over before the main window's build. Books
    // are read in the application's font.
    FontDatabaseStart::begin(QString::fromLatin1(AppServiceBuilder::FontFamily));
    // Looked for while the splash is made, before its show asks.
    SessionBusStart::begin();
    if (!QtTranslation::install(app)) qWarning("Qt's own texts stay English: no translation for the application's language");
    const QString splashPicture = SystemService::getOSName() == SystemService::Windows
                                      ? QStringLiteral(":/apppic/apppic/luncher_shadow")
                                      : QStringLiteral(":/apppic/apppic/luncher");
    // Its pixels as stored, the PNG where they cannot be read. Read as an
    // image: a pixmap read from a file stays in the application's pixmap cache
    // after the splash is gone.
    QImage picture = PixelPicture::read(splashPicture + QStringLiteral(".pixels"));
    if (picture.isNull()) picture = PicturePluginStart::readPng(splashPicture + QStringLiteral(".png"));
    // The splash, as any first widget, asks for the application's font, and
    // with it fontconfig's configuration: from the set-up begun at the start,
    // not from a second one made beside it on this thread.
    FontConfigStart::finish();
    // The hand-over to the main window deletes it; a quit before that does
    // here.
    // Each window's first frame goes to the X server once, the splash's too.
    MapExposeFilter mapExposes;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) app.installNativeEventFilter(&mapExposes);
    const QPointer<QSplashScreen> splash = new QSplashScreen(QPixmap::fromImage(std::move(picture)));
    PicturePluginStart::begin();
    splash->show();
    app.processEvents();

    static QtPresenter presenter;
    Presenter::install(&presenter);
    ReaderInitService::initReaderObject();
    ReaderInitService::initTheme();
    Qiniu_Global_Init(-1);

    int code = 0;
    {
        // The window's first font finds the font database filled.
        FontDatabaseStart::finish();
        // The splash's show has made the accessibility bridge look for the
        // session bus, and the threads above, which read the environment, are
        // over.
        SessionBusStart::finish();
        PlatformPluginStart::finish();
        XLocaleStart::finish();
        SessionBusCheck::end();
        MainWindow window;
        // The first book's once-per-process work is done before a book is
        // opened: off the UI thread from now on, while the start-up job loads
        // the user and the window system maps the window, and the reading
        // size's glyphs on the UI thread's own cache between its events.
        const QString readingFont = window.appService()->getFontName();
        ReaderInitService::warmUpFaces(readingFont);
        // The reading tables share the database file with the start-up and
        // user jobs and the shelf, which the window's show waits for: a new
        // profile's commits hold the file's lock, so they wait for the show.
        FirstShow::showWhenUserShown(&window, window.hub(), [splash, &window] {
            SplashHandOver::closeWhenShown(splash, &window);
            ReaderInitService::warmUpTables();
        });
        ReaderInitService::warmUpDrawingWhenIdle(readingFont, &window);
        if (started) started(window);
        code = app.exec();
        PicturePluginStart::finish();

        // An upload or a request still running would use the kit or the
        // window's services after they are gone: let them end first.
        FileUpLoadService::UpLoadThreadPool()->waitForDone(ExitWaitMs);
        window.appService()->getQThreadPool()->waitForDone(ExitWaitMs);
        BusinessService::waitForRequests(ExitWaitMs);
        Qiniu_Global_Cleanup();
    }
    delete splash.data();
    return code;
}
