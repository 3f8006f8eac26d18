#pragma once

class QTreeWidgetItem;

// What the category tree hands to the panel that owns its logic: clicks on
// empty space, right clicks, the look of the item a dragged book hovers and
// the drop of a book on a category.
class TreeWidgetInterface {
public:
    // A left or middle press where no item is.
    virtual void clickedBookTreeBlankAreaCallBack() = 0;
    // Every right press, with the item under the pointer or null.
    virtual void rightClickedBookTreeBlankAreaCallBack(QTreeWidgetItem* item) = 0;
    // A book tile dropped on the category.
    virtual void changeBookCategory(int bookId, int categoryId) = 0;
    // The drop-target look of an item, and the normal look again; both
    // ignore a null item.
    virtual void setTreeWidgetItemHoverStyle(QTreeWidgetItem* item) = 0;
    virtual void resumeTreeWidgetItemHoverStyle(QTreeWidgetItem* item) = 0;

protected:
    ~TreeWidgetInterface() = default;
};
