#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QKeyEvent;
class QResizeEvent;

// The frameless window class of the reading window, the mind-map editor and
// the account dialogs. Key, resize, close and window-state events are only
// reported as signals and not passed on, so the owner decides: Escape does
// not close it, and a receiver that ignores the close event keeps it open.
class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);

    // A shortcut on the dialog for key (native text) calling slot (SLOT() form)
    // on the dialog.
    void setShortcut(QString key, const char* slot, bool autoRepeat);

signals:
    void keyPress(QKeyEvent* event);
    void keyRelease(QKeyEvent* event);
    void resizeDialog(QResizeEvent* event);
    void windowsClose(QCloseEvent* event);
    void windowsMax();
    void windowFullScreen();
    void windowsNormal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
};
