#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// A top-level window's drawing memory, its whole size in pixels (some four
// megabytes for a main window), given back while another of the
// application's windows covers it whole, as a reading window opened over the
// main window does: nothing of it can be seen then. The cover is known when
// it becomes the active window or when it is exposed on top: with no window
// manager no window is ever made active. The store goes once the cover's first
// frame has gone to the window system and the X server has caught up with it
// (ServerCaughtUp): giving it back waits for the server's answer, which the
// cover's frame would otherwise wait behind. The window paints again only where
// it is exposed or updated, and that paint makes the store again at the
// window's size and paints the whole window into it; an expose, which the
// toolkit would answer from the store as it stands, asks for that whole
// paint first. A child of the window.
class CoveredWindowStore : public QObject {
public:
    explicit CoveredWindowStore(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void giveBackAfterFrame(QWindow* cover);
    void giveBackUnder(QWindow* cover);
    bool coveredWholeBy(const QWindow* cover) const;
    bool stillCovered() const;

    QWidget* window;
    // The window over it since its store was given back; null while it has its store.
    QPointer<QWindow> coveredBy;
};
