#pragma once

#include <QObject>
#include <QRegion>
#include <QSet>

class QPaintEvent;
class QWidget;

// The ground of the shelf pane's large widgets (the pane, its scroll area and
// viewport): their sheets give a plain colour with a corner rounded by at most
// `radius`, which the style fills as an antialiased path over the whole widget
// at every paint, and a scrolled screen repaints them all. Where the exposed
// region keeps clear of the corners the path covers every pixel fully, so a
// plain fill of the region draws the same; each corner it does reach is left
// to the style, on a rectangle no larger than the corner needs. A watched
// child's middle is left to the child, whose opaque ground covers it (its
// parent painted with its children, as every paint of a window is).
class ShelfPlainGround : public QObject {
    Q_OBJECT
public:
    ShelfPlainGround(int radius, QObject* parent);

    // Paints the widget's ground, from its next paint on, in place of Qt's
    // styled fill.
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Stops the style's fill of a widget it has marked for one; false when
    // unmarked.
    bool takeOver(QWidget* widget);
    bool hasPlainGround(const QWidget* widget) const;
    QRegion cornerSquares(const QRect& whole) const;
    void paint(QWidget* widget, const QPaintEvent* event) const;

    int radius;
    QSet<const QObject*> styled;
};
