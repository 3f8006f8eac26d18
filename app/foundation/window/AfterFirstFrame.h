#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Calls back once a window has painted its first frame and handed it to the
// window system (at once, behind the events already queued, for a window
// exposed before): work that would otherwise delay that frame waits for it.
// Owned by the window; a window deleted before its frame never calls back.
class AfterFirstFrame : public QObject {
public:
    static void call(QWidget* window, std::function<void()> then);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterFirstFrame(QWidget* window, std::function<void()> then);
    void watchNativeWindow();
    void finish();

    QPointer<QWidget> window;
    std::function<void()> then;
};
