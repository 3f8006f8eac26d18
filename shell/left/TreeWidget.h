#pragma once

#include <QPersistentModelIndex>
#include <QTreeWidget>

class TreeWidgetInterface;

// The category tree of the left panel: a press on empty space, a right press
// and the drag of a book tile over and onto a category go to the interface;
// an item's press runs as usual (selection, itemPressed).
class TreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    // The interface is not owned and outlives the tree.
    TreeWidget(TreeWidgetInterface* treeInterface, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Gives the item under the drag the drop-target look, the one before it
    // the normal look again.
    void hover(QTreeWidgetItem* item);
    void endHover();

    TreeWidgetInterface* treeInterface;
    // The item drawn as the drop target while a drag is over it; an index,
    // so a rebuild of the tree during the drag leaves nothing dangling.
    QPersistentModelIndex hoverItem;
};
