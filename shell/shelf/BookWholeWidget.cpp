/*
 * Turns left-button presses and moves, on the cover or on a watched child, into a drag of the
 * item. Both routes give pressAt and then moveTo positions in this widget's coordinates. The press
 * flag and position link the two steps, and a started drag, a release seen on a child or a new
 * item clears the flag.
 */
#include "shell/shelf/BookWholeWidget.h"

#include "app/foundation/record/FileEntity.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace {
BookWholeWidget::DragRunner& dragRunner() {
    static BookWholeWidget::DragRunner runner = [](QDrag* drag) { return drag->exec(Qt::MoveAction); };
    return runner;
}
}  // namespace

BookWholeWidget::BookWholeWidget(QWidget* parent, FileEntity* item) : QWidget(parent), entity(item) {}

// The own cover goes with the old item, so setCoverPixmap has to follow this call, not precede it.
void BookWholeWidget::setItem(FileEntity* item) {
    entity = item;
    ownCover = QPixmap();
    pressed = false;
}

void BookWholeWidget::watch(QWidget* child) { child->installEventFilter(this); }

void BookWholeWidget::setDragRunner(DragRunner runner) { dragRunner() = std::move(runner); }

QMimeData* BookWholeWidget::makeMimeData() const {
    auto* data = new QMimeData;
    // The guarded pointer is null once the item is deleted, and the data then carries nothing.
    if (!entity) return data;
    if (ownCover.isNull()) data->setText(entity->bookName);
    data->setProperty("bookId", entity->bookId);
    return data;
}

QPixmap BookWholeWidget::dragPixmap() const {
    if (ownCover.isNull()) return {};
    // Fits the cover into 50 by 100 with its ratio kept: 200 by 300 becomes 50 by 75.
    return ownCover.scaled(QSize(50, 100), Qt::KeepAspectRatio, Qt::FastTransformation);
}

void BookWholeWidget::pressAt(const QPoint& position) {
    pressPosition = position;
    pressed = true;
}

bool BookWholeWidget::moveTo(const QPoint& position, Qt::MouseButtons buttons) {
    if (!pressed || !(buttons & Qt::LeftButton) || !entity) return false;
    // The distance is the sum of both axes: with a start distance of 10, 6 across and 3 down stay
    // a click.
    if ((position - pressPosition).manhattanLength() < QApplication::startDragDistance()) return false;
    // Cleared before the runner is called, since exec handles events while it waits and a further
    // move must not start a second drag.
    pressed = false;
    // The drag replaces the click: the tile button must not fire on release.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) button->setDown(false);
    auto* drag = new QDrag(this);
    drag->setMimeData(makeMimeData());
    const QPixmap picture = dragPixmap();
    if (!picture.isNull()) drag->setPixmap(picture);
    dragRunner()(drag);
    drag->deleteLater();
    return true;
}

void BookWholeWidget::mousePressEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) pressAt(event->pos());
}

void BookWholeWidget::mouseMoveEvent(QMouseEvent* event) { moveTo(event->pos(), event->buttons()); }

bool BookWholeWidget::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) pressAt(widget->mapTo(this, mouse->pos()));
        else pressed = false;
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // True keeps the move that started a drag from the child; other events go on to it, so
        // clicks still work.
        return moveTo(widget->mapTo(this, mouse->pos()), mouse->buttons());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressed = false;
    }
    return false;
}
