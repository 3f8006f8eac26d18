#pragma once

#include "app/foundation/record/FileEntity.h"

#include <QPoint>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QDrag;
class QMimeData;

// The place of a tile's cover (the tile draws the picture) and the drag
// source that carries the item to a category: a left-button drag that goes
// beyond the platform's start-drag distance drags the item, with its id as
// the mime data's property "bookId" and its cover (or, without one, its name
// as text); a shorter movement stays a click. The tile button above the cover takes the presses, so the cover
// watches that button's mouse events as well as its own.
class BookWholeWidget : public QWidget {
    Q_OBJECT
public:
    BookWholeWidget(QWidget* parent, FileEntity* item);

    void setItem(FileEntity* item);
    // The widget over the cover whose presses and moves may start a drag.
    void watch(QWidget* child);
    FileEntity* item() const { return entity; }
    // The cover shown, when it is the item's own (not a type picture).
    void setCoverPixmap(const QPixmap& cover) { ownCover = cover; }

    // The mime data of a drag of the current item; the caller owns it.
    QMimeData* makeMimeData() const;
    // The picture that follows the pointer; null without an own cover.
    QPixmap dragPixmap() const;

    // Runs a started drag; by default QDrag::exec with the move action. Tests
    // put a recorder here, since a real drag waits for the pointer.
    using DragRunner = std::function<Qt::DropAction(QDrag*)>;
    static void setDragRunner(DragRunner runner);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressAt(const QPoint& position);
    // True when the movement started a drag.
    bool moveTo(const QPoint& position, Qt::MouseButtons buttons);

    QPoint pressPosition;
    bool pressed = false;
    QPointer<FileEntity> entity;
    QPixmap ownCover;
};
