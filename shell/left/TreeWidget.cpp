#include "shell/left/TreeWidget.h"

#include "shell/left/TreeWidgetInterface.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QVariant>

TreeWidget::TreeWidget(TreeWidgetInterface* treeInterface, QWidget* parent)
    : QTreeWidget(parent), treeInterface(treeInterface) {
    setDragEnabled(true);
    setAcceptDrops(true);
    // Drops arrive at the viewport, which the view's flag does not cover.
    viewport()->setAcceptDrops(true);
}

void TreeWidget::mousePressEvent(QMouseEvent* event) {
    if (treeInterface == nullptr) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    const QPoint position = event->localPos().toPoint();
    if (event->button() == Qt::RightButton) {
        // The menu acts on the item under the pointer; the selection stays.
        treeInterface->rightClickedBookTreeBlankAreaCallBack(itemAt(position));
        return;
    }
    if (!indexAt(position).isValid()) {
        treeInterface->clickedBookTreeBlankAreaCallBack();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

// Items take no hover or drag-selection from plain pointer moves.
void TreeWidget::mouseMoveEvent(QMouseEvent*) {}

void TreeWidget::enterEvent(QEvent*) {}

void TreeWidget::leaveEvent(QEvent*) { endHover(); }

void TreeWidget::dragEnterEvent(QDragEnterEvent* event) {
    hover(itemAt(event->pos()));
    event->accept();
}

void TreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    hover(itemAt(event->pos()));
    event->accept();
}

void TreeWidget::dragLeaveEvent(QDragLeaveEvent*) { endHover(); }

void TreeWidget::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* item = itemAt(event->pos());
    if (item == nullptr) return;
    // Only a book tile's drag carries the property; files from elsewhere
    // end here and change nothing.
    const QVariant bookId = event->mimeData()->property("bookId");
    const int categoryId = item->type();
    endHover();
    if (treeInterface == nullptr) return;
    treeInterface->resumeTreeWidgetItemHoverStyle(item);
    if (bookId.isValid()) treeInterface->changeBookCategory(bookId.toInt(), categoryId);
}

void TreeWidget::hover(QTreeWidgetItem* item) {
    if (item == nullptr || treeInterface == nullptr) return;
    QTreeWidgetItem* previous = itemFromIndex(hoverItem);
    if (previous != nullptr && previous != item) treeInterface->resumeTreeWidgetItemHoverStyle(previous);
    treeInterface->setTreeWidgetItemHoverStyle(item);
    hoverItem = indexFromItem(item);
}

void TreeWidget::endHover() {
    QTreeWidgetItem* previous = itemFromIndex(hoverItem);
    hoverItem = QPersistentModelIndex();
    if (previous != nullptr && treeInterface != nullptr) treeInterface->resumeTreeWidgetItemHoverStyle(previous);
}
