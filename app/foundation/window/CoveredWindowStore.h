#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Gives back the drawing memory of a top-level window while another window of
// the program covers it whole (a reading window opened over the main window at
// the same place): megabytes nobody sees. Whenever the covered window is
// exposed again (the cover hidden, closed, moved, or the covered raised), it is
// painted whole into a store of its size before the window system is shown
// anything. A child of the cover.
class CoveredWindowStore : public QObject {
public:
    CoveredWindowStore(QWidget* cover, QWidget* covered);
    ~CoveredWindowStore() override;

    // Whether the covered window's store is given back now.
    bool released() const { return isReleased; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the store back when the cover is exposed whole and holds the
    // whole covered window.
    void releaseUnder(const QRegion& exposed);
    // Marks the covered window for a whole paint, which makes its store again.
    void restore();

    QPointer<QWidget> cover;
    QPointer<QWidget> covered;
    bool isReleased = false;
};
