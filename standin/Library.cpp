/*
 * Serves a user's bookshelf over the database: categories, books, reading positions, recent reads,
 * stored files and the app upgrade record. addRoutes ties paths to handlers, and the shelf
 * handlers take the user from the call, check input and ownership, then write rows and answer in
 * JSON. Changes are stamped by context.nextChange, and the sync handlers list rows stamped later
 * than the time the client sends, so a write without a new stamp would not reach other devices.
 * Deleted books and categories stay as marked rows for the same reason. File handlers tie a book
 * to a content by object name and MD5.
 */
#include "standin/Library.h"

#include "standin/ApiCodes.h"
#include "standin/ApiError.h"
#include "standin/Context.h"
#include "standin/Crypto.h"
#include "standin/JsonDocument.h"
#include "standin/JsonWriter.h"
#include "standin/ObjectStore.h"
#include "standin/Storage.h"

#include <cjson/cJSON.h>

#include <cctype>
#include <utility>
#include <vector>

namespace standin {

namespace {

// Returns the text unchanged so that a check can wrap a value where it is assigned. The limit
// counts bytes, not characters: a Chinese character usually takes three in UTF-8. The label goes
// in front of the error message.
std::string checkedText(const std::string& text, const char* what, bool mayBeEmpty = false) {
    if (!mayBeEmpty && text.empty()) throw ApiError(api::BadInput, std::string(what) + "不能为空");
    if (text.size() > Library::MaxText) throw ApiError(api::BadInput, std::string(what) + "过长");
    return text;
}

// One answer for a row that is missing, deleted or another user's, so the reply does not tell
// which ids exist.
ApiError notFound() { return ApiError(api::NotFound, "数据不存在"); }

}  // namespace

Library::Library(Context& context, ObjectStore& objects) : context(context), objects(objects) {}

void Library::addRoutes(ApiRoutes& routes) {
    const auto route = [&](const char* path, ApiReply (Library::*handler)(ApiCall&)) {
        // The stored function keeps this pointer, so the Library must outlive the routes. The
        // handler is captured by value because route's parameters are gone once the call returns.
        routes[path] = [this, handler](ApiCall& call) { return (this->*handler)(call); };
    };
    route("/api/category/v1/add", &Library::addCategory);
    route("/api/category/v1/edit", &Library::editCategory);
    route("/api/category/v1/del", &Library::deleteCategory);
    route("/api/category/v1/sync", &Library::syncCategories);
    route("/api/book/v1/add/batch", &Library::addBooks);
    route("/api/book/v1/sync", &Library::syncBooks);
    route("/api/book/v1/getPageIndex", &Library::loadPositions);
    route("/api/book/v1/savePageIndex", &Library::savePosition);
    route("/api/book/v1/getReadBookRecords", &Library::recentReads);
    route("/api/book/v1/saveLatestReadBook", &Library::saveRecentRead);
    route("/api/book/v1/del", &Library::deleteBook);
    route("/api/book/v1/changeCategory", &Library::changeCategory);
    route("/api/book/v1/edit", &Library::editBook);
    route("/api/book/v1/checkFileStorage", &Library::checkStorage);
    route("/doc/sevenfile/v1/exists", &Library::objectExists);
    route("/api/book/v1/confirm", &Library::confirmObject);
    route("/doc/sevenfile/v1/token", &Library::uploadToken);
    route("/api/appupgrade/v1/check", &Library::upgradeCheck);
}

// Gives 0 when the user has no default category; row ids passed around here are compared with it
// directly.
std::int64_t Library::defaultCategory(std::int64_t uid) {
    Database::Statement query(context.db, "SELECT id FROM categories WHERE user_id = ? AND is_default = 1");
    query.bind(1, uid);
    return query.step() ? query.integer(0) : 0;
}

// Must run before an update that names the category by id alone, as editCategory does: the check
// here is what ties the id to the user.
void Library::requireCategory(std::int64_t uid, std::int64_t categoryId) {
    Database::Statement query(context.db, "SELECT 1 FROM categories WHERE id = ? AND user_id = ? AND deleted = 0");
    query.bind(1, categoryId).bind(2, uid);
    if (!query.step()) throw notFound();
}

// The same guard for books. The updates in deleteBook, editBook, changeCategory, saveRecentRead
// and bindObject filter by book id only and depend on it.
void Library::requireBook(std::int64_t uid, std::int64_t bookId) {
    Database::Statement query(context.db, "SELECT 1 FROM books WHERE id = ? AND user_id = ? AND deleted = 0");
    query.bind(1, bookId).bind(2, uid);
    if (!query.step()) throw notFound();
}

// Takes the parent as given, so the caller checks it first. Creation and change time start equal,
// which makes the new row show up in the next category sync.
std::int64_t Library::createCategory(std::int64_t uid, const std::string& name, std::int64_t parentId) {
    const std::int64_t time = context.nextChange(uid);
    Database::Statement insert(context.db,
                               "INSERT INTO categories(user_id, parent_id, name, is_default, created, changed) "
                               "VALUES(?, ?, ?, 0, ?, ?)");
    insert.bind(1, uid).bind(2, parentId).bind(3, name).bind(4, time).bind(5, time).run();
    return context.db.lastInsertId();
}

std::int64_t Library::createBook(std::int64_t uid, const BookSeed& book) {
    const std::int64_t time = context.nextChange(uid);
    // The source column is a literal empty text and uses no placeholder, so from object_name on
    // the parameter number is one lower than the column's place: object_name is the tenth column
    // but parameter 9.
    Database::Statement insert(context.db,
                               "INSERT INTO books(user_id, category_id, name, author, file_type, book_path, "
                               "md5_file_name, cover_path, source, object_name, object_hash, object_size, is_upload, "
                               "created, changed) VALUES(?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?)");
    // A category id of 0 or below selects the default category; addBooks relies on this by setting
    // 0.
    insert.bind(1, uid).bind(2, book.categoryId > 0 ? book.categoryId : defaultCategory(uid));
    insert.bind(3, book.bookName).bind(4, book.author).bind(5, book.fileType).bind(6, book.bookPath);
    insert.bind(7, book.md5FileName).bind(8, book.coverPath);
    // The hash and size come from the object store, not from the seed. With a name but nothing
    // stored under it both stay null, and heldHash later reads such a hash as an empty text.
    const auto stored = book.objectName.empty() ? std::nullopt : objects.find(book.objectName);
    if (book.objectName.empty()) insert.bindNull(9);
    else insert.bind(9, book.objectName);
    if (stored) insert.bind(10, stored->hash).bind(11, stored->size);
    else insert.bindNull(10).bindNull(11);
    insert.bind(12, book.objectName.empty() ? 0 : 1).bind(13, time).bind(14, time).run();
    return context.db.lastInsertId();
}

// The statement must select the id first and take the user as parameter 1 and the time as
// parameter 2. The ids are collected before item runs, so the outer query is finished when item
// starts its own. The text item returns goes in as it is and must be one complete JSON value.
std::string Library::changedAfter(const char* sql, std::int64_t uid, std::int64_t after,
                                  const std::function<std::string(std::int64_t)>& item) {
    Database::Statement query(context.db, sql);
    query.bind(1, uid).bind(2, after);
    std::vector<std::int64_t> ids;
    while (query.step()) ids.push_back(query.integer(0));
    JsonWriter json;
    json.beginArray();
    for (const std::int64_t id : ids) json.raw(item(id));
    json.endArray();
    return json.text();
}

// The row must exist, as the result of step is not looked at; callers pass an id they have just
// inserted, checked or selected. The isDel member is added for the sync list, the one place where
// deleted categories are sent.
std::string Library::categoryJson(std::int64_t categoryId, bool withDeleted) {
    Database::Statement query(context.db, "SELECT parent_id, name, created, deleted FROM categories WHERE id = ?");
    query.bind(1, categoryId);
    query.step();
    JsonWriter json;
    json.beginObject().key("categoryId").value(categoryId).key("parentId").value(query.integer(0));
    json.key("categoryName").value(query.text(1)).key("createDate").value(query.integer(2));
    if (withDeleted) json.key("isDel").value(query.integer(3) != 0);
    json.endObject();
    return json.text();
}

// Expects an existing row, like categoryJson. addBooks calls it inside its transaction, so it
// reads back the row just inserted, including the category that createBook chose.
std::string Library::bookJson(std::int64_t bookId) {
    Database::Statement query(context.db,
                              "SELECT category_id, name, author, file_type, book_path, md5_file_name, cover_path, "
                              "source, created FROM books WHERE id = ?");
    query.bind(1, bookId);
    query.step();
    JsonWriter json;
    json.beginObject().key("bookId").value(bookId).key("categoryId").value(query.integer(0));
    json.key("bookName").value(query.view(1)).key("author").value(query.view(2));
    // The bookPath key is left open here and the branch below supplies its value, so nothing may
    // be written in between.
    json.key("fileType").value(query.integer(3)).key("bookPath");
    if (query.view(4).empty()) json.null();
    else json.value(query.view(4));
    json.key("md5FileName").value(query.view(5)).key("source").value(query.view(7));
    json.key("coverPath").value(query.view(6)).key("createDate").value(query.integer(8));
    json.endObject();
    return json.text();
}

// A mind map has one current content per name, so it reports what is stored now, whatever hash the
// book has. Another file reports the book's own hash, and only while that content is kept: book
// hash a1 with first hash b2 gives a1 if the variant is kept, otherwise an empty view. The result
// points into the arguments and must be used while they live.
std::string_view Library::heldMd5(std::string_view name, std::string_view bookHash, std::string_view firstHash,
                                  bool variantKept) {
    // The rules of heldContent, on what one read of the tables found.
    if (ObjectStore::mindMapOwner(std::string(name))) return firstHash;
    return !bookHash.empty() && (firstHash == bookHash || variantKept) ? bookHash : std::string_view();
}

ApiReply Library::addCategory(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::string name = checkedText(call.text("categoryName"), "分类名");
    const std::int64_t parentId = call.integer("parentId");
    // A parent of -1 stands for no parent and skips the lookup; another id must be a live category
    // of this user.
    if (parentId != -1) requireCategory(uid, parentId);
    return {categoryJson(createCategory(uid, name, parentId), false), {}};
}

ApiReply Library::editCategory(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::string name = checkedText(call.text("categoryName"), "分类名");
    const std::int64_t categoryId = call.integer("categoryId");
    requireCategory(uid, categoryId);
    // Compared after the ownership check, so a foreign id gets the not-found answer and not this
    // one.
    if (categoryId == defaultCategory(uid)) throw ApiError(api::BadInput, "默认分类不能修改");
    Database::Statement update(context.db, "UPDATE categories SET name = ?, changed = ? WHERE id = ?");
    update.bind(1, name).bind(2, context.nextChange(uid)).bind(3, categoryId).run();
    return {categoryJson(categoryId, false), {}};
}

ApiReply Library::deleteCategory(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::int64_t categoryId = call.integer("data");
    requireCategory(uid, categoryId);
    const std::int64_t fallback = defaultCategory(uid);
    if (categoryId == fallback) throw ApiError(api::BadInput, "默认分类不能删除");

    // The category goes with its sub-categories; their books move to the
    // default category rather than vanish.
    std::vector<std::int64_t> doomed{categoryId};
    // Walks the tree level by level while the list grows: 5 with children 6 and 7, and 8 under 7,
    // gives 5, 6, 7, 8. An index is used because push_back may move the elements and break an
    // iterator. The walk ends because no handler here changes a parent after creation, so there
    // are no loops.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        Database::Statement children(context.db,
                                     "SELECT id FROM categories WHERE parent_id = ? AND user_id = ? AND deleted = 0");
        children.bind(1, doomed[i]).bind(2, uid);
        while (children.step()) doomed.push_back(children.integer(0));
    }
    // Moves and deletion marks are committed together, so a failure halfway does not leave some
    // books moved and some categories gone.
    Database::Transaction transaction(context.db);
    for (const std::int64_t id : doomed) {
        Database::Statement books(context.db, "SELECT id FROM books WHERE category_id = ? AND user_id = ? AND deleted = 0");
        books.bind(1, id).bind(2, uid);
        // Collected before the updates, since they change category_id, the very column the query
        // filters on.
        std::vector<std::int64_t> moved;
        while (books.step()) moved.push_back(books.integer(0));
        for (const std::int64_t bookId : moved) {
            Database::Statement move(context.db, "UPDATE books SET category_id = ?, changed = ? WHERE id = ?");
            // Each moved book gets a new stamp, so syncBooks tells the devices of its new
            // category.
            move.bind(1, fallback).bind(2, context.nextChange(uid)).bind(3, bookId).run();
        }
        // The row stays with deleted set, so that syncCategories can still report it with isDel
        // true.
        Database::Statement tombstone(context.db, "UPDATE categories SET deleted = 1, changed = ? WHERE id = ?");
        tombstone.bind(1, context.nextChange(uid)).bind(2, id).run();
    }
    transaction.commit();
    return {};
}

ApiReply Library::syncCategories(ApiCall& call) {
    const std::int64_t uid = call.user();
    // Deleted rows are not filtered out, as devices must hear of them. The comparison is strict:
    // after changes at 100 and 105 the client gets timestamp 105, and sending that back lists
    // stamps from 106 on, without repeating the last one.
    const std::string changes = changedAfter("SELECT id FROM categories WHERE user_id = ? AND changed > ? ORDER BY changed",
                                             uid, call.integer("lastSyncDate"),
                                             [this](std::int64_t id) { return categoryJson(id, true); });
    // Every later change takes a later time than this.
    return {changes, ",\"timestamp\":" + std::to_string(context.lastChange(uid))};
}

ApiReply Library::addBooks(ApiCall& call) {
    const std::int64_t uid = call.user();
    const cJSON* list = JsonDocument::member(call.param(), "bookList");
    if (!list || !cJSON_IsArray(list)) throw ApiError(api::BadInput, "参数错误: bookList");
    // The batch limit is checked before an item is read or copied.
    if (static_cast<std::size_t>(cJSON_GetArraySize(list)) > MaxBatch) throw ApiError(api::BadInput, "一次添加的书太多");

    // All items are checked into this list before the first insert, so one bad entry refuses the
    // whole batch with nothing written.
    std::vector<BookSeed> books;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, list) {
        const auto categoryId = JsonDocument::integer(item, "categoryId");
        const auto fileType = JsonDocument::integer(item, "fileType");
        const auto name = JsonDocument::text(item, "bookName");
        const auto path = JsonDocument::text(item, "bookPath");
        const auto md5 = JsonDocument::text(item, "md5FileName");
        const auto cover = JsonDocument::text(item, "coverPath");
        // A missing or null member is refused, while an empty text passes here and in the checks
        // below, which allow empty but still limit the length.
        if (!categoryId || !fileType || !name || !path || !md5 || !cover)
            throw ApiError(api::BadInput, "参数错误: bookList");
        BookSeed book;
        book.categoryId = *categoryId;
        book.fileType = static_cast<int>(*fileType);
        book.bookName = checkedText(*name, "书名", true);
        book.bookPath = checkedText(*path, "路径", true);
        book.md5FileName = checkedText(*md5, "文件名", true);
        book.coverPath = checkedText(*cover, "封面", true);
        books.push_back(book);
    }
    JsonWriter json;
    json.beginArray();
    // The books are added together or not at all. The reply lists them in request order, so a
    // client can match each new id to the item it sent.
    Database::Transaction transaction(context.db);
    for (BookSeed& book : books) {
        // A category that is not the user's (any more) gives the default one.
        Database::Statement live(context.db, "SELECT 1 FROM categories WHERE id = ? AND user_id = ? AND deleted = 0");
        live.bind(1, book.categoryId).bind(2, uid);
        // 0 makes createBook fall back to the default category, so a category deleted on another
        // device does not fail the batch.
        if (!live.step()) book.categoryId = 0;
        json.raw(bookJson(createBook(uid, book)));
    }
    transaction.commit();
    json.endArray();
    return {json.text(), {}};
}

ApiReply Library::syncBooks(ApiCall& call) {
    // One read for the whole list, each book with what is stored under its
    // object's name: a first sync lists every book of the user.
    Database::Statement query(context.db,
                              "SELECT b.id, b.category_id, b.name, b.author, b.file_type, b.book_path, b.md5_file_name, "
                              "b.source, b.is_upload, b.deleted, b.changed, b.object_name, b.object_hash, o.hash, "
                              "v.hash IS NOT NULL FROM books b LEFT JOIN objects o ON o.name = b.object_name "
                              "LEFT JOIN variants v ON v.name = b.object_name AND v.hash = b.object_hash "
                              "WHERE b.user_id = ? AND b.changed > ? ORDER BY b.changed");
    query.bind(1, call.user()).bind(2, call.integer("lastSyncDate"));
    // The list of a large shelf runs to megabytes: it is written in pieces, never copied whole.
    ApiReply reply;
    // The pieces joined in order form one JSON array. A cut falls after a complete book, and the
    // comma goes at the start of the next: [{…} then ,{…} then ].
    std::string piece = "[";
    // The first flag decides the comma, not an empty piece, because piece is also empty right
    // after one was handed over.
    for (bool first = true; query.step(); first = false) {
        if (!first) piece += ',';
        appendBook(piece, query);
        if (piece.size() >= ReplyPiece) reply.dataPieces.push_back(std::exchange(piece, {}));
    }
    // Pushed even when no row matched, which gives [].
    reply.dataPieces.push_back(piece + ']');
    return reply;
}

// Reads columns by position, 0 to 14, in the order of the SELECT in syncBooks; a column added or
// moved there must be followed here. Keys are fixed text that needs no escaping, while values go
// through the JsonWriter helpers.
void Library::appendBook(std::string& list, const Database::Statement& row) {
    list += "{\"bookId\":";
    JsonWriter::appendNumber(list, row.integer(0));
    list += ",\"categoryId\":";
    JsonWriter::appendNumber(list, row.integer(1));
    list += ",\"bookName\":";
    JsonWriter::appendQuoted(list, row.view(2));
    list += ",\"author\":";
    JsonWriter::appendQuoted(list, row.view(3));
    list += ",\"fileType\":";
    JsonWriter::appendNumber(list, row.integer(4));
    list += ",\"bookPath\":";
    const std::string_view path = row.view(5);
    // An empty path is sent as null, the same as in bookJson.
    if (path.empty()) list += "null";
    else JsonWriter::appendQuoted(list, path);
    list += ",\"md5FileName\":";
    JsonWriter::appendQuoted(list, row.view(6));
    list += ",\"source\":";
    JsonWriter::appendQuoted(list, row.view(7));
    const std::int64_t uploaded = row.integer(8);
    list += ",\"isUpload\":";
    JsonWriter::appendNumber(list, uploaded);
    list += row.integer(9) != 0 ? ",\"isDel\":true" : ",\"isDel\":false";
    list += ",\"updateDate\":";
    JsonWriter::appendNumber(list, row.integer(10));
    // The MD5 of the content the book holds: a file kept under one name
    // (a map) tells a device that its cloud copy changed.
    list += ",\"fileHash\":";
    // A book without an uploaded file gets an empty hash and skips the lookup. Columns 11 to 14
    // are the object name, the book's hash, the hash stored under the name, and whether the
    // matching variant exists.
    JsonWriter::appendQuoted(list, uploaded ? heldMd5(row.view(11), row.view(12), row.view(13), row.integer(14) != 0)
                                            : std::string_view());
    list += '}';
}

ApiReply Library::loadPositions(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::int64_t after = call.integer("lastSyncDate");
    // The join leaves out positions of deleted books, whose rows deleteBook does not remove.
    Database::Statement query(context.db,
                              "SELECT p.book_id, p.page_index, p.changed FROM positions p JOIN books b ON b.id = p.book_id "
                              "WHERE p.user_id = ? AND p.changed > ? AND b.deleted = 0 ORDER BY p.changed");
    query.bind(1, uid).bind(2, after);
    JsonWriter json;
    json.beginArray();
    while (query.step()) {
        json.beginObject().key("bookId").value(query.integer(0)).key("pageIndex").value(query.integer(1));
        // Each entry has its own stamp; the last one is the highest, as the rows are ordered by
        // it.
        json.key("lastSyncDate").value(query.integer(2)).endObject();
    }
    json.endArray();
    return {json.text(), {}};
}

ApiReply Library::savePosition(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::int64_t bookId = call.integer("bookId");
    const std::int64_t position = call.integer("pageIndex");
    if (position < 0) throw ApiError(api::BadInput, "参数错误: pageIndex");
    requireBook(uid, bookId);
    // REPLACE acts on a conflict with a unique key of the table, so one position per user and book
    // depends on that key. The stamp goes on the position and not on the book, so turning pages
    // does not put the book in syncBooks again.
    Database::Statement upsert(context.db,
                               "INSERT OR REPLACE INTO positions(user_id, book_id, page_index, changed) VALUES(?, ?, ?, ?)");
    upsert.bind(1, uid).bind(2, bookId).bind(3, position).bind(4, context.nextChange(uid)).run();
    return {"[]", {}};
}

ApiReply Library::recentReads(ApiCall& call) {
    const std::int64_t uid = call.user();
    // Newest first, with the later-written row winning between equal times. Deleted books are
    // filtered before the limit, so they do not use up any of the 50 places.
    Database::Statement query(context.db,
                              "SELECT r.book_id FROM recent r JOIN books b ON b.id = r.book_id "
                              "WHERE r.user_id = ? AND b.deleted = 0 ORDER BY r.read_at DESC, r.rowid DESC LIMIT 50");
    query.bind(1, uid);
    JsonWriter json;
    json.beginArray();
    while (query.step()) json.value(query.integer(0));
    json.endArray();
    return {json.text(), {}};
}

ApiReply Library::saveRecentRead(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::int64_t bookId = call.integer("data");
    requireBook(uid, bookId);
    // One stamp serves the recent entry, the book row and the reply, so the client holds the same
    // time as the server. Stamping the book also puts it in the next syncBooks.
    const std::int64_t time = context.nextChange(uid);
    Database::Statement recent(context.db, "INSERT OR REPLACE INTO recent(user_id, book_id, read_at) VALUES(?, ?, ?)");
    recent.bind(1, uid).bind(2, bookId).bind(3, time).run();
    Database::Statement book(context.db, "UPDATE books SET changed = ? WHERE id = ?");
    book.bind(1, time).bind(2, bookId).run();
    return {std::to_string(time), {}};
}

ApiReply Library::deleteBook(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::int64_t bookId = call.integer("data");
    requireBook(uid, bookId);
    // Marked rather than removed, so other devices learn of it through syncBooks. A second delete
    // of the same book stops at requireBook with the not-found answer.
    Database::Statement tombstone(context.db, "UPDATE books SET deleted = 1, changed = ? WHERE id = ?");
    tombstone.bind(1, context.nextChange(uid)).bind(2, bookId).run();
    Database::Statement recent(context.db, "DELETE FROM recent WHERE user_id = ? AND book_id = ?");
    recent.bind(1, uid).bind(2, bookId).run();
    // Computed after the update, so the reply shows the space as it is without this book.
    return {"{" + Storage::of(context, uid).members() + "}", {}};
}

ApiReply Library::changeCategory(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::int64_t bookId = call.integer("bookId");
    const std::int64_t categoryId = call.integer("categoryId");
    // Both ids are checked before a stamp is taken: the book and the target category must belong
    // to the caller and be live.
    requireBook(uid, bookId);
    requireCategory(uid, categoryId);
    const std::int64_t time = context.nextChange(uid);
    Database::Statement move(context.db, "UPDATE books SET category_id = ?, changed = ? WHERE id = ?");
    move.bind(1, categoryId).bind(2, time).bind(3, bookId).run();
    JsonWriter json;
    json.beginObject().key("bookId").value(bookId).key("categoryId").value(categoryId);
    json.key("updateDate").value(time).endObject();
    return {json.text(), {}};
}

ApiReply Library::editBook(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::int64_t bookId = call.integer("id");
    // Unlike addBooks, a rename refuses an empty name.
    const std::string name = checkedText(call.text("bookName"), "书名");
    requireBook(uid, bookId);
    const std::int64_t time = context.nextChange(uid);
    Database::Statement rename(context.db, "UPDATE books SET name = ?, changed = ? WHERE id = ?");
    rename.bind(1, name).bind(2, time).bind(3, bookId).run();
    JsonWriter json;
    json.beginObject().key("bookName").value(name).key("updateDate").value(time).endObject();
    return {json.text(), {}};
}

ApiReply Library::checkStorage(ApiCall& call) {
    const std::int64_t uid = call.user();
    const std::int64_t size = call.integer("data");
    if (size < 0) throw ApiError(api::BadInput, "参数错误: data");
    JsonWriter json;
    // A file that fills the free space exactly is accepted, in line with the test in bindObject.
    json.beginObject().key("ok").value(Storage::of(context, uid).free() >= size).endObject();
    return {json.text(), {}};
}

// Checks the form of the name before asking for its owner. A mind map name carries a user id and
// is refused to others; a name without an owner passes here, and access to its content is then
// decided by hash or by a held book.
std::string Library::objectName(ApiCall& call, const char* member, std::int64_t uid) {
    const std::string name = call.text(member);
    if (!ObjectStore::validName(name)) throw ApiError(api::BadName, "文件名不合法");
    const auto owner = ObjectStore::mindMapOwner(name);
    if (owner && *owner != uid) throw ApiError(api::Forbidden, "无权访问");
    return name;
}

// For a mind map an empty hash means whatever is stored now, and a given hash must match it. For
// another file an empty hash finds nothing, and a given one selects that exact content among those
// kept under the name.
std::optional<ObjectStore::Info> Library::content(const std::string& name, const std::string& hash) {
    if (ObjectStore::mindMapOwner(name)) {
        const auto map = objects.find(name);
        return map && (hash.empty() || map->hash == hash) ? map : std::nullopt;
    }
    return hash.empty() ? std::nullopt : objects.find(name, hash);
}

std::string Library::claimedHash(ApiCall& call, const std::string& name) {
    // A fileHash member takes precedence over the MD5 the name promises. With neither, the result
    // is empty, which callers treat as no claim.
    if (!call.has("fileHash")) return ObjectStore::promisedMd5(name).value_or("");
    std::string hash = call.text("fileHash");
    // Hashes are compared as plain text, so A1F0 must become a1f0 to match. The unsigned cast is
    // needed because tolower is undefined for negative values other than EOF.
    for (char& c : hash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hash;
}

// Takes the hash from heldHash. A mind map ignores it, so a book bound to an earlier state of the
// map still gives access to the current one; other files need the exact content.
std::optional<ObjectStore::Info> Library::heldContent(const std::string& name, const std::string& hash) {
    return ObjectStore::mindMapOwner(name) ? objects.find(name) : content(name, hash);
}

ApiReply Library::objectExists(ApiCall& call) {
    // A user learns of a content under a name only by holding it or by
    // naming its MD5 (the client's own file's): where the name does not
    // promise the content, the name alone is no claim to what is stored.
    const std::int64_t uid = call.user();
    const std::string name = objectName(call, "data", uid);
    const std::string claimed = claimedHash(call, name);
    // The user's own books are consulted only when no hash is claimed. A wrong claim therefore
    // finds nothing, even if the user holds another content under that name.
    const auto held = claimed.empty() ? heldHash(uid, name) : std::nullopt;
    const auto info = held ? heldContent(name, *held) : content(name, claimed);
    JsonWriter json;
    json.beginObject().key("hasExistFile").value(info.has_value());
    if (info) {
        json.key("url").value(signedUrl(uid, name));
        json.key("fileVo").beginObject().key("sevenFileName").value(name);
        json.key("sevenFileSize").value(info->size).key("sevenFileHash").value(info->hash).endObject();
    } else {
        // The members stay the same when nothing is found, with an empty url and a null fileVo, so
        // clients can read the reply in one way.
        json.key("url").value("").key("fileVo").null();
    }
    json.endObject();
    return {json.text(), {}};
}

ApiReply Library::confirmObject(ApiCall& call) {
    // Binds only the content whose MD5 the client names (or the name
    // promises): a TXT's name alone binds nothing.
    const std::int64_t uid = call.user();
    const std::int64_t bookId = call.integer("bookId");
    const std::string name = objectName(call, "md5FileName", uid);
    const std::int64_t size = call.integer("fileSize");
    requireBook(uid, bookId);
    const auto info = content(name, claimedHash(call, name));
    // The size must equal the stored one to the byte. A missing content and a wrong size get the
    // same error.
    if (!info || info->size != size) throw ApiError(api::BadObject, "文件不存在或大小不符");

    return bindObject(uid, bookId, name, *info);
}

ApiReply Library::bindObject(std::int64_t uid, std::int64_t bookId, const std::string& name,
                             const ObjectStore::Info& stored) {
    // The object counts against the user's space once, however many books use it.
    Database::Statement counted(context.db,
                                "SELECT 1 FROM books WHERE user_id = ? AND deleted = 0 AND is_upload = 1 "
                                "AND object_name = ? AND object_hash = ?");
    // Looks for a live uploaded book of this user with the same name and hash. The book being
    // bound counts too, so confirming it twice does not ask for the space again.
    counted.bind(1, uid).bind(2, name).bind(3, stored.hash);
    const Storage before = Storage::of(context, uid);
    // With a total of 100 and 90 used, a new object of 15 makes 105 and is refused, while one of
    // 10 just fits. An object already counted skips the comparison.
    if (!counted.step() && before.used + stored.size > before.total) throw ApiError(api::SpaceFull, "云空间不足");
    Database::Statement bind(context.db,
                             "UPDATE books SET object_name = ?, object_hash = ?, object_size = ?, is_upload = 1, "
                             "changed = ? WHERE id = ?");
    bind.bind(1, name).bind(2, stored.hash).bind(3, stored.size).bind(4, context.nextChange(uid)).bind(5, bookId).run();
    // The storage figures are read again after the update, so they include the new object.
    // members() gives members without braces, which lets isUpload and md5FileName follow in the
    // same object.
    return {"{" + Storage::of(context, uid).members() + ",\"isUpload\":1,\"md5FileName\":" + JsonWriter::quote(name) + "}",
            {}};
}

ApiReply Library::uploadBook(ApiCall& call, const std::string& fileName, const std::string& bytes) {
    const std::int64_t uid = call.user();
    const std::int64_t bookId = call.integer("bookId");
    requireBook(uid, bookId);
    const auto dot = fileName.rfind('.');
    // The name is the MD5 of the received bytes plus the client's extension from the last dot:
    // novel.epub gives the hash and .epub, and a name without a dot gives the bare hash. The
    // extension is the client's text, so the whole name is checked next.
    const std::string name = crypto::md5Hex(bytes) + (dot == std::string::npos ? "" : fileName.substr(dot));
    if (!ObjectStore::validName(name)) throw ApiError(api::BadName, "文件名不合法");
    const ObjectStore::Kept kept = objects.store(name, bytes);
    // When the store keeps nothing, its own refusal text becomes the error message.
    if (!kept.info) throw ApiError(api::BadObject, kept.refusal);
    return bindObject(uid, bookId, name, *kept.info);
}

ApiReply Library::uploadToken(ApiCall& call) {
    // Unlike the rest of /doc, this hands out a credential: only to a signed-in
    // user, for that user's book, for an hour, and for that book's object alone.
    const std::int64_t uid = call.user();
    const std::int64_t bookId = call.integer("data");
    requireBook(uid, bookId);
    Database::Statement query(context.db, "SELECT book_path FROM books WHERE id = ?");
    query.bind(1, bookId);
    query.step();
    const std::string path = query.text(0);
    // Takes what follows the last slash, or the whole path when there is none: /shelf/ab.pdf gives
    // ab.pdf.
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (!ObjectStore::validName(name)) throw ApiError(api::BadName, "文件名不合法");
    // Checked again although the book is the caller's, because book_path is text a client sent to
    // addBooks and could name another user's map.
    const auto owner = ObjectStore::mindMapOwner(name);
    if (owner && *owner != uid) throw ApiError(api::Forbidden, "无权访问");
    const std::string scope = context.kit.bucket + ":" + name;
    // The clock is in milliseconds and the token expiry in seconds: 5000000 becomes 5000, plus
    // 3600 gives 8600.
    return {JsonWriter::quote(objects.makeToken(scope, context.now() / 1000 + 3600, uid)), {}};
}

// Nothing means the user has no live uploaded book under this name; an empty text means there is
// one without a recorded hash. If several books share the name, the one changed last decides.
std::optional<std::string> Library::heldHash(std::int64_t uid, const std::string& name) {
    Database::Statement query(context.db,
                              "SELECT COALESCE(object_hash, '') FROM books WHERE user_id = ? AND deleted = 0 "
                              "AND is_upload = 1 AND object_name = ? ORDER BY changed DESC LIMIT 1");
    query.bind(1, uid).bind(2, name);
    if (!query.step()) return std::nullopt;
    return query.text(0);
}

std::string Library::urlSign(std::int64_t uid, const std::string& name, std::int64_t expires) const {
    // The line breaks keep the numbers apart: without them user 1 with expiry 23 and user 12 with
    // expiry 3 would sign the same text. mayDownload rebuilds this message, so a change of order
    // or format invalidates links already handed out.
    const std::string message = name + "\n" + std::to_string(uid) + "\n" + std::to_string(expires);
    const std::string mac = crypto::hmacSha1(context.urlSecret, message);
    return crypto::hex(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
}

std::string Library::signedUrl(std::int64_t uid, const std::string& name) {
    // The same expiry goes into the signature and the link, in seconds and one hour ahead; the
    // download check recomputes the sign from the link's own values.
    const std::int64_t expires = context.now() / 1000 + 3600;
    return context.resourceBase + name + "?uid=" + std::to_string(uid) + "&e=" + std::to_string(expires)
           + "&sign=" + urlSign(uid, name, expires);
}

std::optional<ObjectStore::Info> Library::mayDownload(const std::string& name, const std::string& token,
                                                      const std::function<std::string(const char*)>& query) {
    // 0 stands for nobody and ends in no content. A token, when present, is the only proof
    // considered, and the signed query is then not read.
    std::int64_t uid = 0;
    if (!token.empty()) {
        uid = context.userOfToken(token);
    } else {
        // A missing or malformed number gives no value, and the request is refused without
        // computing a sign.
        const auto user = JsonDocument::parseInteger(query("uid"));
        const auto expires = JsonDocument::parseInteger(query("e"));
        // The sign first: only what this server issued reaches the arithmetic,
        // which compares in seconds so no value can overflow it.
        if (user && expires && crypto::equalConstantTime(query("sign"), urlSign(*user, name, *expires))
            && *expires > context.now() / 1000)
            uid = *user;
    }
    // Knowing who asks is not enough: the user must still hold a live uploaded book under this
    // name, so deleting the last such book ends its links before they expire.
    const auto held = uid > 0 ? heldHash(uid, name) : std::nullopt;
    return held ? heldContent(name, *held) : std::nullopt;
}

void Library::setUpgrade(const UpgradeRecord& record) {
    // The id is fixed at 1, so a new record replaces the former one and upgradeCheck finds a
    // single row.
    Database::Statement upsert(context.db,
                               "INSERT OR REPLACE INTO upgrade(id, app_name, app_url, description, terminal, version, "
                               "upgrade_type, upgrade_num, file_size) VALUES(1, ?, ?, ?, ?, ?, ?, ?, ?)");
    upsert.bind(1, record.appName).bind(2, record.appUrl).bind(3, record.desc).bind(4, record.terminal);
    upsert.bind(5, record.version).bind(6, record.upgradeType).bind(7, record.upgradeNum).bind(8, record.fileSize).run();
}

ApiReply Library::upgradeCheck(ApiCall& call) {
    const std::int64_t clientNumber = call.integer("data");
    UpgradeRecord record;
    Database::Statement query(context.db,
                              "SELECT app_name, app_url, description, terminal, version, upgrade_type, upgrade_num, "
                              "file_size FROM upgrade WHERE id = 1");
    // Without a stored row the record keeps its initial values, and the reply still has all its
    // members.
    if (query.step()) {
        record.appName = query.text(0);
        record.appUrl = query.text(1);
        record.desc = query.text(2);
        record.terminal = query.text(3);
        record.version = query.text(4);
        record.upgradeType = static_cast<int>(query.integer(5));
        record.upgradeNum = static_cast<int>(query.integer(6));
        record.fileSize = query.integer(7);
    }
    JsonWriter json;
    json.beginObject().key("appName").value(record.appName).key("appUrl").value(record.appUrl);
    // Only a higher number counts as new: with 13 stored, a client at 12 gets true and one at 13
    // gets false. The version text plays no part.
    json.key("desc").value(record.desc).key("hasNewApp").value(record.upgradeNum > clientNumber);
    json.key("terminal").value(record.terminal).key("upgradeType").value(record.upgradeType);
    json.key("upgradeNum").value(record.upgradeNum).key("version").value(record.version);
    json.key("fileSize").value(record.fileSize).endObject();
    return {json.text(), {}};
}

}  // namespace standin
