/*
 * Holds the two category caches, one by id and one by parent, and fills and empties them together.
 * A loaded category goes into both, and clearing gathers the pointers of both before it frees a
 * category. Loading and clearing are refused off the UI thread.
 */
#include "library/cache/CategoryUIService.h"

#include "app/foundation/record/Category.h"
#include "library/cache/UiThread.h"

#include <QSet>

QMap<int, Category*>* CategoryUIService::CategoryMap = new QMap<int, Category*>();
QMap<int, QList<Category*>*>* CategoryUIService::CategoryGroupMap = new QMap<int, QList<Category*>*>();

bool CategoryUIService::keepDefaultCategoryFirst(QList<Category*>* list, Category* category) {
    if (category->categoryName != Category::defaultCategoryName) return false;
    list->prepend(category);
    return true;
}

void CategoryUIService::addLoadedCategories(const QList<Category*>& categories) {
    if (!UiThread::check("CategoryUIService::addLoadedCategories")) {
        // The caller has handed the categories over, so a refused load must free them.
        qDeleteAll(categories);
        return;
    }
    for (Category* category : categories) {
        CategoryMap->insert(category->categoryId, category);
        if (category->categoryName == Category::defaultCategoryName)
            Category::SystemDefaultCategoryId = category->categoryId;
        // A reference to the map's own slot, null for a new parent, so the list created next is
        // stored in the map.
        QList<Category*>*& group = (*CategoryGroupMap)[category->parentId];
        if (group == nullptr) group = new QList<Category*>();
        group->append(category);
    }
}

void CategoryUIService::clear() {
    if (!UiThread::check("CategoryUIService::clear")) return;
    // A category loaded twice is in its list twice and in the map once (or,
    // replaced there, not at all): each is freed once.
    QSet<Category*> owned;
    for (Category* category : qAsConst(*CategoryMap)) owned.insert(category);
    for (QList<Category*>* group : qAsConst(*CategoryGroupMap)) {
        for (Category* category : qAsConst(*group)) owned.insert(category);
        delete group;
    }
    qDeleteAll(owned);
    CategoryMap->clear();
    CategoryGroupMap->clear();
}
