#include "shell/shelf/ShelfPlainGround.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

ShelfPlainGround::ShelfPlainGround(int radius, QObject* parent) : QObject(parent), radius(radius) {}

void ShelfPlainGround::watch(QWidget* widget) {
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { styled.remove(gone); });
}

bool ShelfPlainGround::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
        // A new polish decides afresh whether the style draws a ground.
        if (styled.remove(widget)) widget->setAttribute(Qt::WA_StyledBackground, true);
        break;
    case QEvent::Show:
        // Polished by now, and not painted yet: its first paint is drawn
        // here too.
        takeOver(widget);
        break;
    case QEvent::Paint:
        // The style marks a widget whose ground it draws when it polishes
        // it. Qt has just drawn such a ground under this paint (a widget
        // polished again while shown): the later paints leave it here.
        // Unmarked, Qt still fills a window's or an auto-filled ground before
        // the paint event, which this filter sees before the widget, so the
        // ground lands where Qt drew it.
        if (!takeOver(widget) && styled.contains(widget)) paint(widget, static_cast<QPaintEvent*>(event));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool ShelfPlainGround::takeOver(QWidget* widget) {
    if (!widget->testAttribute(Qt::WA_StyledBackground)) return false;
    widget->setAttribute(Qt::WA_StyledBackground, false);
    styled.insert(widget);
    return true;
}

bool ShelfPlainGround::hasPlainGround(const QWidget* widget) const {
    const QBrush ground = widget->palette().brush(widget->backgroundRole());
    return ground.style() == Qt::SolidPattern && ground.isOpaque() && widget->width() >= 4 * radius
           && widget->height() >= 4 * radius;
}

QRegion ShelfPlainGround::cornerSquares(const QRect& whole) const {
    const QSize corner(radius, radius);
    return QRegion(QRect(whole.topLeft(), corner)) + QRect(whole.topRight() - QPoint(radius - 1, 0), corner)
           + QRect(whole.bottomLeft() - QPoint(0, radius - 1), corner)
           + QRect(whole.bottomRight() - QPoint(radius - 1, radius - 1), corner);
}

void ShelfPlainGround::paint(QWidget* widget, const QPaintEvent* event) const {
    QPainter painter(widget);
    QStyleOption option;
    option.initFrom(widget);
    // Not a plain opaque colour, or too small to have a middle: all the style's.
    if (!hasPlainGround(widget)) {
        widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
        return;
    }
    const QRect whole = widget->rect();
    QRegion plain = event->region();
    // A watched child painted with this widget covers its own middle with
    // an opaque colour: this ground would only be painted over there.
    for (const QObject* child : widget->children()) {
        if (!styled.contains(child)) continue;
        const auto* shown = static_cast<const QWidget*>(child);
        if (shown->isVisible() && shown->updatesEnabled() && hasPlainGround(shown))
            plain -= QRegion(shown->geometry()) - cornerSquares(shown->geometry());
    }
    // Each corner on a rectangle wide enough that no other rounding reaches
    // the corner's square, sharing the widget's corner so that its arc falls
    // on the same pixels.
    const QSize around(2 * radius, 2 * radius);
    const QRect rounds[] = {QRect(whole.topLeft(), around), QRect(whole.topRight() - QPoint(2 * radius - 1, 0), around),
                            QRect(whole.bottomLeft() - QPoint(0, 2 * radius - 1), around),
                            QRect(whole.bottomRight() - QPoint(2 * radius - 1, 2 * radius - 1), around)};
    const QRegion corners = cornerSquares(whole);
    for (const QRect& round : rounds) {
        const QRegion exposed = plain.intersected(corners).intersected(round);
        if (exposed.isEmpty()) continue;
        painter.save();
        painter.setClipRegion(exposed);
        option.rect = round;
        widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
        painter.restore();
    }
    const QBrush ground = widget->palette().brush(widget->backgroundRole());
    for (const QRect& part : plain - corners) painter.fillRect(part, ground);
}
