#include "shell/main/MainWindow.h"

#include "app/foundation/window/CoveredWindowStore.h"
#include "hub/AppService.h"
#include "hub/Presenter.h"
#include "shell/main/AppInitService.h"
#include "shell/main/AppServiceBuilder.h"
#include "shell/main/LumenaryMainUIService.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QThreadPool>
#include <QUrl>

MainWindow::MainWindow(QWidget* parent, MainPanels panels)
    : QMainWindow(parent), services(std::make_unique<AppServiceBuilder>()) {
    setCentralWidget(new QWidget(this));
    setAnimated(true);
    // Its pixels are not kept while a reading window covers it.
    new CoveredWindowStore(this);
    AppService* app = services->appService();
    // The start-up job's tables and settings run beside the panels' build,
    // which needs none of them; its finish is queued to this thread, so the
    // user's data is loaded only once the build is over.
    auto* job = new AppInitService(app);
    connect(job, &AppInitService::initFinish, this, &MainWindow::appInitFinish);
    app->getQThreadPool()->start(job, 0);
    handler = new LumenaryMainUIService(app, this, centralWidget(), nullptr, std::move(panels));
    handler->init();
}

// The jobs still on the pool may report to the hub: they finish first.
MainWindow::~MainWindow() {
    services->appService()->getQThreadPool()->waitForDone();
    delete handler;
}

AppService* MainWindow::appService() const {
    return services->appService();
}

void MainWindow::appInitFinish() {
    handler->initUserData();
    initDone = true;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    if (initDone && handler) handler->resizeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (handler && handler->existOpenedFile()) {
        Presenter::current()->information(nullptr, QStringLiteral("温馨提示"),
                                          QStringLiteral("有思维导图、电子书阅读窗口 正在打开中,  请先关闭 ？"));
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        // One link without a local file discards the whole drop.
        if (path.isEmpty()) return;
        files << path;
    }
    handler->addFilesCommon(files);
}

void MainWindow::changeEvent(QEvent*) {}
