#pragma once

#include "app/foundation/widget/IconButton.h"
#include "shell/title/TitlePanel.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>

class AppService;
class Button;
class MainWindowHandler;
class QLabel;
class QWidget;
class WindowService;

// The band across the top of the main window: the logo strip, the message
// pill (hidden unless the hub has a message for the user) and the six
// buttons: clear cache, data sync, feedback, upgrade log, technical support
// and function introduction. On Windows the row also holds the window
// buttons. The hub builds it once. UI thread only.
class TitleUIService : public QObject, public TitlePanel {
    Q_OBJECT
public:
    // The title height (50 in the main window); neither pointer is owned.
    TitleUIService(int titleHeight, AppService* appService, MainWindowHandler* hub);
    ~TitleUIService() override;

    // Builds the bar in parent and returns it (the hub places it). Once.
    QWidget* initTitleWidget(QWidget* parent);
    // The bar's fixed look, with the logo's picture, drawn on another thread
    // since the service was made (waited for here); once, after
    // initTitleWidget.
    void updateTheme();
    // The guest look of the function-introduction button; nothing undoes it.
    void toUnLogin();
    // Does nothing.
    void toLogin();
    // The ids of the books open in reading windows, asked at each cache clear
    // so their parse caches stay. Until it is set, a cache clear while any
    // window is open is refused.
    void setOpenBookIds(std::function<QList<long long>()> source);

public slots:
    void clearCache();
    void manualSynData();
    void showReaderWeb();
    void showMessageWeb();
    void showDownloadWeb();
    void showFeedBack();
    void showTechnologyHelp();
    void showUpGradeLogPage();
    void copyQQ();
    void copyQQGroup();
    void showFunction();
    void hideMessage();
    void showMessage();

private:
    void openPage(const QString& path, const QString& query = QString());
    QStringList openBookPaths();
    // The pressed copy button reads "已复制", the other "复制".
    void markCopied(Button* copied);
    // The message's speaker, link and close button, made at the first
    // message: the window's first show polishes every part made, shown or not.
    void makeMessageParts();

    MainWindowHandler* hub;
    AppService* appService;
    WindowService* windowService;
    int titleHeight;
    int windowButtonHeight;
    int menuHeight;

    QWidget* titleWidget = nullptr;
    QWidget* windowButtonWidget = nullptr;
    QWidget* menuWidget = nullptr;
    QLabel* logoLabel = nullptr;
    QWidget* messageWidget = nullptr;
    QLabel* speakerLabel = nullptr;
    Button* messageButton = nullptr;
    IconButton closeButton;
    Button* clearCacheButton = nullptr;
    Button* syncButton = nullptr;
    Button* feedBackButton = nullptr;
    Button* upGradeLogButton = nullptr;
    Button* supportButton = nullptr;
    Button* functionButton = nullptr;
    // The copy buttons of the last support box; the box owns them.
    QPointer<Button> copyQQButton;
    QPointer<Button> copyQQGroupButton;

    std::function<QList<long long>()> openBookIds;
    std::future<QImage> logo;
};
