#pragma once

#include <QList>
#include <QMap>

class Category;

// The category caches of the signed-in user, from which the left panel builds
// the category tree. They live for the whole run and change on the UI thread
// only (UiThread). A cached category is in CategoryMap under its categoryId
// and in its parent's list of CategoryGroupMap (-1 for the top level), once
// each; the caches own the categories and the lists.
class CategoryUIService {
public:
    static QMap<int, Category*>* CategoryMap;
    static QMap<int, QList<Category*>*>* CategoryGroupMap;

    // Puts a category named Category::defaultCategoryName at the front of the
    // list and returns true; any other leaves the list alone and returns false.
    static bool keepDefaultCategoryFirst(QList<Category*>* list, Category* category);
    // Adds loaded categories in their order: each replaces the map entry of
    // its id and is appended to its parent's list; the one named
    // "默认分类" sets Category::SystemDefaultCategoryId. The caches own them then.
    static void addLoadedCategories(const QList<Category*>& categories);
    // Frees every category and list and empties both maps.
    static void clear();
};
