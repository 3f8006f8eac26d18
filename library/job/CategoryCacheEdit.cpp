/*
 * Turns server category records into Category fields and edits the in-memory category tree and the
 * shelf groups that hang on it. Placing and taking out are opposites, and a change of parent is
 * one after the other. When a category goes, its shelf items are re-homed under the default
 * category, whose id was noted when that category was placed. The methods that touch the shared
 * maps first ask for the UI thread and return without a change when the check fails.
 */
#include "library/job/CategoryCacheEdit.h"

#include "account/util/ReplyValues.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/CategoryUIService.h"
#include "library/cache/FileUIService.h"
#include "library/cache/UiThread.h"

// Leaves userId and userToken alone, so the caller sets those. A missing or mistyped id becomes 0
// and a missing name an empty string, which namesCategory then turns down.
void CategoryCacheEdit::readRecord(const QJsonObject& record, Category* category) {
    category->categoryId = record.value(QStringLiteral("categoryId")).toInt();
    category->parentId = record.value(QStringLiteral("parentId")).toInt();
    category->categoryName = record.value(QStringLiteral("categoryName")).toString();
    category->times = ReplyValues::longLongOr0(record.value(QStringLiteral("createDate")));
    category->isDel = record.value(QStringLiteral("isDel")).toBool() ? 1 : 0;
}

bool CategoryCacheEdit::namesCategory(const Category* record) {
    return record->categoryId > 0 && !record->categoryName.isEmpty();
}

void CategoryCacheEdit::place(Category* category) {
    if (!UiThread::check("CategoryCacheEdit::place")) return;
    CategoryUIService::CategoryMap->insert(category->categoryId, category);
    // A reference to the map's own slot: for a parent without a list, operator[] adds a null
    // entry, and the list created next lands in the map itself.
    QList<Category*>*& siblings = (*CategoryUIService::CategoryGroupMap)[category->parentId];
    if (siblings == nullptr) siblings = new QList<Category*>();
    // True means the default category already has its place in the list, so appending it as well
    // would list it twice.
    if (CategoryUIService::keepDefaultCategoryFirst(siblings, category))
        Category::SystemDefaultCategoryId = category->categoryId;
    else
        siblings->append(category);
}

void CategoryCacheEdit::takeOut(Category* category) {
    if (!UiThread::check("CategoryCacheEdit::takeOut")) return;
    CategoryUIService::CategoryMap->remove(category->categoryId);
    QList<Category*>* siblings = CategoryUIService::CategoryGroupMap->value(category->parentId);
    if (siblings != nullptr && siblings->removeOne(category)) return;
    // Reached when the list under parentId is missing or does not hold the category; the lists are
    // then searched until one gives it up.
    for (QList<Category*>* list : qAsConst(*CategoryUIService::CategoryGroupMap))
        if (list->removeOne(category)) return;
}

void CategoryCacheEdit::reparent(Category* category, int parentId) {
    // The order matters: takeOut looks under the old parentId, place under the new one.
    takeOut(category);
    category->parentId = parentId;
    place(category);
}

void CategoryCacheEdit::ensureItemGroup(int categoryId) {
    if (!UiThread::check("CategoryCacheEdit::ensureItemGroup")) return;
    QList<FileEntity*>*& group = (*FileUIService::FileEBookCategoryGroupMap)[categoryId];
    if (group == nullptr) group = new QList<FileEntity*>();
    // The tile counts only as the last entry, so a second call adds nothing.
    if (!group->isEmpty() && group->last()->bookId == FileUIService::PlaceholderBookId) return;
    auto* placeholder = new FileEntity();
    placeholder->bookId = FileUIService::PlaceholderBookId;
    group->append(placeholder);
}

void CategoryCacheEdit::moveItemsToDefault(int categoryId) {
    if (!UiThread::check("CategoryCacheEdit::moveItemsToDefault")) return;
    const int fallback = Category::SystemDefaultCategoryId;
    QList<FileEntity*>* group = FileUIService::FileEBookCategoryGroupMap->value(categoryId);
    // Without a group, without a cached default category, or when the default itself is the one
    // removed, nothing moves and the group stays under its key.
    if (group == nullptr || fallback == categoryId || !CategoryUIService::CategoryMap->contains(fallback)) return;
    FileUIService::FileEBookCategoryGroupMap->remove(categoryId);
    // After this the target list exists and ends with its tile, so the inserts from index 0 keep
    // that tile last.
    ensureItemGroup(fallback);
    QList<FileEntity*>* target = FileUIService::FileEBookCategoryGroupMap->value(fallback);
    int at = 0;
    for (FileEntity* entity : qAsConst(*group)) {
        // The target has a tile of its own, so the old group's tile is freed, not moved.
        if (entity->bookId == FileUIService::PlaceholderBookId) {
            delete entity;
            continue;
        }
        entity->categoryId = fallback;
        // Counting up keeps the items' order: A, B moved before X, tile gives A, B, X, tile.
        target->insert(at++, entity);
    }
    delete group;
}
