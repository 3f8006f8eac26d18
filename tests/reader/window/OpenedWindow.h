#pragma once

#include "app/foundation/http/ReaderNetworkSettings.h"
#include "app/foundation/theme/ThemeService.h"
#include "app/foundation/window/Dialog.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/window/dialog/ReaderDialogBuilder.h"
#include "reader/window/dialog/ReaderWidget.h"
#include "reader/window/fonts/UserFontFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/FakeHub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QPointer>

#include <functional>
#include <memory>

// How a test window is opened.
struct WindowOptions {
    QString userId = QStringLiteral("7");
    // The user's sign-in token, which the note requests carry.
    QString userToken;
    QString style = QStringLiteral("4");
    PageIndexService::PageNum pageNum = PageIndexService::SinglePage;
    QSize size{1000, 800};
    // The hub's stored position of the book; 0: none.
    long long hubPosition = 0;
    // The stored state of the left panel.
    bool leftPanelOpen = true;
    // The user's font files; none when null.
    UserFontFiles* fonts = nullptr;
    // The stored text size; 0: the default.
    int textSize = 0;
    // The book's reading settings are read first, as the shelf's loader does;
    // the options above are set over them.
    bool storedSettings = false;
    // Called at each of the window's calls to the hub while it is built and
    // after, with the hub.
    std::function<void(FakeHub&, const FakeHub::Call&)> onHubCall;
};

// One reading dialog built as the shelf builds it, on a recording hub, with
// the real engine reading a real book; the parse cache in a temporary folder.
// The caller keeps a TestDatabase for the reading settings and the marks.
class OpenedWindow {
public:
    using Options = WindowOptions;

    static void initEngine()
    {
        static bool done = false;
        if (!done) {
            ReaderInitService::initReaderObject();
            ReaderInitService::initTheme();
            done = true;
        }
    }

    OpenedWindow(const std::string& path, const std::string& bookId, Options options = {})
    {
        initEngine();
        if (options.onHubCall) {
            hub.onCall = [this, onHubCall = options.onHubCall](const FakeHub::Call& call) { onHubCall(hub, call); };
        }
        hub.login = options.userId != User::NoneLoginUserId;
        if (options.hubPosition) hub.positions.insert(QString::fromStdString(bookId).toLongLong(), options.hubPosition);
        // The shell writes the template out of the resources into the library folder.
        hub.xhtmlTemplateFile = QString::fromStdString(folder.file("xhtml.temp"));
        QFile::copy(QStringLiteral(":/resource/resource/xhtml.temp"), hub.xhtmlTemplateFile);
        auto* book = new Book();
        book->bookId = bookId;
        book->path = path;
        // The shelf's name of the book; a title is text, never markup.
        book->title = "<b>Book</b> " + bookId;
        auto config = std::make_unique<ConfigCoreService>(options.userId, QString::fromStdString(bookId), nullptr);
        if (options.storedSettings) config->loadParameter();
        config->setStyleName(options.style);
        config->setPageNum(options.pageNum);
        config->setReaderWindowSize(options.size);
        config->setLeftPanelStauts(options.leftPanelOpen);
        if (options.textSize) config->setTextSize(options.textSize);
        reader = ReaderDialogBuilder::open(book, std::move(config), &hub, &hub.user,
                                           new SDKParaInfo(options.userId, ReaderNetworkSettings::noteAppId(),
                                                           ReaderNetworkSettings::noteAppKey(), options.userToken),
                                           QString::fromStdString(folder.file("cache")), QStringLiteral("WenQuanYi Micro Hei"),
                                           options.fonts);
        dialog = static_cast<Dialog*>(reader->window());
        QObject::connect(reader, &ReaderWidget::pageReady, reader, [this] { ++pagesReady; });
    }

    // The larger EPUB setup installs (1,279 pages, catalog links written for
    // another folder); "" when it is not there.
    static std::string packagingGuide()
    {
        const char* path = "/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub";
        return QFile::exists(QString::fromLatin1(path)) ? std::string(path) : std::string();
    }
    // Its Russian edition (183 pages in spreads of 1400 x 900); "" when it is not there.
    static std::string russianPackagingGuide()
    {
        const char* path = "/usr/share/doc/ubuntu-packaging-guide-epub-ru/ubuntu-packaging-guide.epub";
        return QFile::exists(QString::fromLatin1(path)) ? std::string(path) : std::string();
    }
    ~OpenedWindow()
    {
        if (dialog) {
            dialog->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete dialog.data();
    }

    // Runs the event loop until the condition holds; false after a minute.
    static bool waitFor(const std::function<bool()>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > 60000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    bool waitForPage() { return waitFor([this] { return reader->contentReady(); }); }
    // Also the rest of the book parsed, so every page can be reached, and what
    // the parse posted before it returned (the catalog) delivered.
    bool waitForWholeBook()
    {
        const bool parsed = waitForPage() && waitFor([this] {
                                return reader->getReaderService()->isParseReturned() &&
                                       reader->getAbstractReadService()->getParseFinish();
                            });
        QCoreApplication::sendPostedEvents();
        return parsed;
    }

    // A pageReady counter and a wait for the next one: each re-layout ends
    // with its page, then waitForWholeBook covers its whole parse.
    int pagesReady = 0;
    bool waitForRelayout(int before)
    {
        return waitFor([this, before] { return pagesReady > before; }) && waitForWholeBook();
    }

    // The packed start of the shown page; -1 when none.
    long long shownStart()
    {
        QMutexLocker locker(reader->getReaderService()->getMutex());
        Position* start = reader->getAbstractReadService()->getPage()->getStartPosition();
        return start ? start->getCurrentNumber() : -1;
    }

    // A selection's fresh mark (the caller's, unless a menu or the store takes
    // it) over length words from the from-th of the shown page.
    Stress* freshMark(int from = 0, int length = 4, const QString& content = QStringLiteral("the river"))
    {
        Position start;
        start.fromNumber(shownStart());
        start.setElementIndex(start.getElementIndex() + from);
        Position end = start;
        end.setElementIndex(start.getElementIndex() + length - 1);
        StressService* store = reader->getAbstractReadService()->getStressService();
        return store->makeStress(content, &start, &end, std::string()).release();
    }

    TempDir folder;
    FakeHub hub;
    ReaderWidget* reader = nullptr;
    QPointer<Dialog> dialog;
};
