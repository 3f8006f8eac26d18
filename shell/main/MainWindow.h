#pragma once

#include "shell/main/MainPanels.h"

#include <QMainWindow>

#include <memory>

class AppService;
class AppServiceBuilder;
class MainWindowHandler;

// The top-level window. It owns no logic of its own: it makes the service
// container and the hub, which builds the whole content, starts the start-up
// job on the application pool, and hands the hub three things: the end of
// that job, resizes after it, and files dropped on the window. It refuses to
// close while a reading or mind-map window is open.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr, MainPanels panels = MainPanels::real());
    ~MainWindow() override;

    MainWindowHandler* hub() const { return handler; }
    AppService* appService() const;
    bool initialised() const { return initDone; }

public slots:
    void appInitFinish();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool initDone = false;
    MainWindowHandler* handler = nullptr;
    std::unique_ptr<AppServiceBuilder> services;
};
