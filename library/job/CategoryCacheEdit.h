#pragma once

#include <QJsonObject>

class Category;

// The changes the category jobs make to the category caches (UI thread only)
// and the reading of the server's category records.
class CategoryCacheEdit {
public:
    // categoryId, parentId, categoryName, times ("createDate") and isDel of a
    // server record into the category.
    static void readRecord(const QJsonObject& record, Category* category);
    // A record read that names a category: a positive categoryId and a name.
    static bool namesCategory(const Category* record);
    // Puts the category into CategoryMap and into its parent's list (the
    // default category at the front, any other at the end); the default one
    // also sets Category::SystemDefaultCategoryId. The caches own it then.
    static void place(Category* category);
    // Takes the category out of CategoryMap and out of whichever list holds
    // it; it is not freed.
    static void takeOut(Category* category);
    // Moves a cached category to the list of another parent.
    static void reparent(Category* category, int parentId);
    // Gives the category's group of shelf items a closing add tile when it has
    // none, creating the group when missing; items already grouped stay.
    static void ensureItemGroup(int categoryId);
    // Moves the items of a removed category's group to the front of the
    // default category's group and frees the emptied group.
    static void moveItemsToDefault(int categoryId);
};
