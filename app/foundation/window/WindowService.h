#pragma once

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class QEvent;
struct IconButton;

// The close, maximise and minimise buttons of a frameless window, its full
// screen toggle and minimising, and the drop shadow and centring of dialogs.
class WindowService : public QObject {
    Q_OBJECT
public:
    WindowService(int buttonHeight, QWidget* window);
    ~WindowService() override;

    // The Windows-look row (minimise, maximise, close), a new widget without
    // parent owned by whoever places it.
    QWidget* makeWinWindowsManger();
    // The hover-only look (close, minimise, maximise) whose pictures show only
    // while the pointer is over the row.
    QWidget* makeMacWindowsManger();

    IconButton* getMaxButton() const { return maxButton.get(); }
    IconButton* getMinButton() const { return minButton.get(); }
    IconButton* getCloseButton() const { return closeButton.get(); }

    static void dropShadowWindow(int blurRadius, QColor color, QWidget* widget);
    static void dropShadowWindow(QWidget* widget);
    // Minimum size, then the given size (or the primary screen's available area
    // less 100 pixels each way), centred on the primary screen.
    static void setDialogCenterAndSize(QWidget* dialog, QSize minimumSize, QSize* size);
    // Shows a window not yet shown so that the window system's first expose
    // paints it once. Each widget shown is posted a request to paint its area;
    // the expose of a new window, which paints all of it, comes before those
    // requests are taken, and they then paint the whole window a second time
    // (and hand the X server a second copy of its drawing memory). Taken right
    // after the show, they only mark what the expose's paint paints anyway.
    static void showInOnePaint(QWidget* window);

    static const char* const WinClosePicture;
    static const char* const WinMaxPicture;
    static const char* const WinMinPicture;
    static const char* const WinRestorePicture;
    static const char* const MacClosePicture;
    static const char* const MacMaxPicture;
    static const char* const MacMinPicture;
    static const char* const MacRestorePicture;

public slots:
    // The maximise button toggles full screen, not the maximized state.
    void fullScreenOrRestore();
    void minimize();
    void enterWindowManagerWidget(QString name, QWidget* widget, QEvent* event);
    void leaveWindowManagerWidget(QString name, QWidget* widget, QEvent* event);

private:
    void wire();

    QWidget* window;
    int buttonHeight;
    QSize iconSize{-1, -1};
    // The pictures depend on the look of the row built last, whichever system
    // runs it: the Windows look keeps its pictures, the hover look shows them
    // only while hovered.
    bool hoverLook = false;
    std::unique_ptr<IconButton> maxButton;
    std::unique_ptr<IconButton> minButton;
    std::unique_ptr<IconButton> closeButton;
};
