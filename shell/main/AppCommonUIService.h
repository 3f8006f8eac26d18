#pragma once

#include <QObject>
#include <QString>

class GIFAnimation;
class QWidget;

// The main window's loading indicator and message box. The indicator is
// counted: each startLoading() adds one and returns at once, each
// stopLoading() takes one away, and the indicator shows while the count is
// above zero. While it shows, it is window-modal over the main window, so the
// main window takes no input but the event loop runs on; callers do their
// follow-up in their job's result slot. UI thread only.
class AppCommonUIService : public QObject {
    Q_OBJECT
public:
    // mainWindow (not owned) is the window the indicator covers; it outlives
    // this service.
    AppCommonUIService(const QString& fontName, QWidget* mainWindow);
    ~AppCommonUIService() override;

    // The first start makes the indicator: none of the window's first frame.
    void startLoading();
    // Without a matching start it changes nothing.
    void stopLoading();
    int loadingCount() const { return loadings; }
    // The indicator; null before the first start.
    GIFAnimation* loadingIndicator() const { return loading; }

    // Shows the text as plain text, centred, wrapped at 180 pixels, through
    // the installed presenter; returns when the box is closed.
    void showMessage(const QString& text);
    void showMessage(QWidget* content);

private:
    // Makes the indicator from ":/gif/gif/loading.gif", sized to its frames.
    void initLoading();
    void placeIndicator();

    GIFAnimation* loading = nullptr;
    QString fontName;
    QWidget* mainWindow;
    int loadings = 0;
};
