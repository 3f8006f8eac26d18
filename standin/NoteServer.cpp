/*
 * Serves a reader's marks, kept per user and book in the marks table, over two request paths.
 * handle checks a request in a fixed order: application id and key, user id, token, then book.
 * Only then does it pass the request to fetch or push. Both send rows back through markJson, so a
 * fetched mark and a pushed one have the same shape. Each mark that push writes takes a change
 * time from the context, and fetch compares the client's last time with it. A refusal carries its
 * code in the JSON body while the HTTP status stays 200.
 */
#include "standin/NoteServer.h"

#include "standin/Context.h"
#include "standin/Crypto.h"
#include "standin/JsonDocument.h"
#include "standin/JsonWriter.h"

#include <cjson/cJSON.h>

#include <optional>
#include <vector>

namespace standin {

namespace {

const char* const kFetch = "/reader/bookmark/fetch_new.shtml";
const char* const kPush = "/reader/bookmark/pushMark_new.shtml";
// The type of a bookmark; every other type marks the reader's text.
constexpr std::int64_t kBookmark = 1;

// A missing field reads as an empty string, so callers treat absent and empty alike.
std::string field(const FormFields& fields, const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// The data goes in unescaped, so it must already be JSON text.
HttpAnswer success(const std::string& data) {
    return {200, "{\"code\":200,\"errMsg\":\"\",\"data\":" + data + "}"};
}

struct Mark {
    // -1 stands for a mark sent without an id, which push can then match by its start.
    std::int64_t id = -1;
    std::int64_t type = 0;
    std::int64_t dataType = 1;
    std::string content;
    std::string extension;
    std::string color;
    std::string background;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t deleted = 0;
};

// A text member may be missing (empty) but not of another kind.
bool readText(const cJSON* object, const char* name, std::string* text) {
    const cJSON* value = JsonDocument::member(object, name);
    // JSON null counts as missing: the text keeps what it held and the mark is still accepted.
    if (!value || cJSON_IsNull(value)) return true;
    if (!cJSON_IsString(value)) return false;
    *text = value->valuestring;
    return true;
}

std::optional<Mark> readMark(const cJSON* object) {
    if (!cJSON_IsObject(object)) return std::nullopt;
    Mark mark;
    const auto start = JsonDocument::integer(object, "startNumber");
    const auto end = JsonDocument::integer(object, "endNumber");
    const cJSON* type = JsonDocument::member(object, "type");
    const cJSON* dataType = JsonDocument::member(object, "dataType");
    const cJSON* deleted = JsonDocument::member(object, "deleted");
    if (!start || !end || !cJSON_IsNumber(type) || (dataType && !cJSON_IsNumber(dataType))
        || (deleted && !cJSON_IsNumber(deleted)))
        return std::nullopt;
    // An id that is present but unreadable refuses the mark. Treated as absent, it would be
    // matched by start and could overwrite a different row.
    if (JsonDocument::member(object, "id")) {
        const auto id = JsonDocument::integer(object, "id");
        if (!id) return std::nullopt;
        mark.id = *id;
    }
    mark.start = *start;
    mark.end = *end;
    mark.type = type->valueint;
    if (dataType) mark.dataType = dataType->valueint;
    // Any whole number but 0 is stored as 1, so a deleted of 2 becomes 1.
    if (deleted) mark.deleted = deleted->valueint != 0 ? 1 : 0;
    if (!readText(object, "content", &mark.content) || !readText(object, "extension", &mark.extension)
        || !readText(object, "color", &mark.color) || !readText(object, "background", &mark.background))
        return std::nullopt;
    return mark;
}

}  // namespace

NoteServer::NoteServer(Context& context) : context(context) {}

HttpAnswer NoteServer::failure(int code, const std::string& message) {
    JsonWriter json;
    json.beginObject().key("code").value(code).key("errMsg").value(message).endObject();
    return {200, json.text()};
}

HttpAnswer NoteServer::handle(const std::string& path, const FormFields& fields, const std::string& token) {
    if (path != kFetch && path != kPush) return failure(404, "接口不存在");
    for (const auto& entry : fields)
        if (!JsonDocument::isValidUtf8(entry.second)) return failure(400, "参数不是UTF-8");
    if (!crypto::equalConstantTime(field(fields, "appID"), context.options.noteAppId)
        || !crypto::equalConstantTime(field(fields, "appKey"), context.options.noteAppKey))
        return failure(401, "appID或appKey错误");
    const auto uid = JsonDocument::parseInteger(field(fields, "userId"));
    if (!uid || *uid <= 0) return failure(403, "用户不存在");
    // The app id and key are the same in every client: only the user's own
    // sign-in token (a form field, or the header) opens the user's marks. The
    // token alone decides, so a stranger's request is refused alike whether
    // or not the id is a user's.
    const std::string given = token.empty() ? field(fields, "token") : token;
    // A header token wins over the form field, which is read only when the header gave nothing.
    if (given.empty()) return failure(401, "未登录");
    const std::int64_t owner = context.userOfToken(given);
    if (owner == 0) return failure(905, "登录已失效，请重新登录");
    // Past this line uid is the token's owner, and the queries of fetch and push limit their rows
    // by it.
    if (owner != *uid) return failure(403, "token与用户不符");
    const std::string bookId = field(fields, "bookId");
    if (bookId.empty() || bookId.size() > 64) return failure(400, "参数错误: bookId");
    return path == kFetch ? fetch(*uid, bookId, fields) : push(*uid, bookId, fields);
}

// Needs the id of an existing row; fetch and push pass ids the table has just given them. The
// column numbers follow the order of the SELECT, so a column added in the middle shifts those
// after it.
std::string NoteServer::markJson(std::int64_t markId) {
    Database::Statement query(context.db,
                              "SELECT user_id, book_id, type, data_type, content, extension, color, background, start, "
                              "end, deleted, updated FROM marks WHERE id = ?");
    query.bind(1, markId);
    query.step();
    JsonWriter json;
    json.beginObject().key("id").value(markId).key("type").value(query.integer(2));
    json.key("dataType").value(query.integer(3)).key("userID").value(std::to_string(query.integer(0)));
    json.key("bookID").value(query.text(1)).key("extension").value(query.text(5));
    json.key("content").value(query.text(4)).key("color").value(query.text(6));
    json.key("background").value(query.text(7)).key("startNumber").value(query.integer(8));
    json.key("endNumber").value(query.integer(9)).key("deleted").value(query.integer(10));
    json.key("updateTime").value(query.integer(11)).endObject();
    return json.text();
}

HttpAnswer NoteServer::fetch(std::int64_t uid, const std::string& bookId, const FormFields& fields) {
    const auto after = JsonDocument::parseInteger(field(fields, "lastUpdateTimes"));
    if (!after) return failure(400, "参数错误: lastUpdateTimes");
    // The comparison is strict: with rows changed at 10 and 11, a client that sends 10 gets only
    // the second. Deleted rows are not filtered out, because their deleted flag is how other
    // devices learn of a deletion.
    Database::Statement query(context.db,
                              "SELECT id FROM marks WHERE user_id = ? AND book_id = ? AND updated > ? ORDER BY updated");
    query.bind(1, uid).bind(2, bookId).bind(3, *after);
    JsonWriter json;
    json.beginArray();
    while (query.step()) json.raw(markJson(query.integer(0)));
    json.endArray();
    return success(json.text());
}

HttpAnswer NoteServer::push(std::int64_t uid, const std::string& bookId, const FormFields& fields) {
    JsonDocument upload(field(fields, "marks"));
    if (!upload.ok() || !cJSON_IsArray(upload.get())) return failure(400, "参数错误: marks");
    if (cJSON_GetArraySize(upload.get()) > MaxMarks) return failure(400, "一次上传的标记太多");
    // The whole upload is read before the transaction opens, so one bad mark refuses the request
    // with nothing written.
    std::vector<Mark> marks;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, upload.get()) {
        const auto mark = readMark(item);
        if (!mark) return failure(400, "参数错误: marks");
        marks.push_back(*mark);
    }

    JsonWriter json;
    json.beginArray();
    Database::Transaction transaction(context.db);
    for (const Mark& mark : marks) {
        // A mark is known by the id the server gave it, else by where it starts.
        Database::Statement known(context.db,
                                  "SELECT id, type, deleted FROM marks WHERE user_id = ? AND book_id = ? "
                                  "AND (id = ? OR start = ?) ORDER BY id = ? DESC LIMIT 1");
        // The id is bound twice, once to match and once to sort: a row with the pushed id sorts as
        // 1 and one that only shares the start as 0, so the id match wins.
        known.bind(1, uid).bind(2, bookId).bind(3, mark.id).bind(4, mark.start).bind(5, mark.id);
        const bool found = known.step();
        const std::int64_t existing = found ? known.integer(0) : 0;
        // Applies only to a live row found by start alone. With a live highlight at 100, a
        // bookmark pushed there without an id is skipped. With a live bookmark there, a pushed
        // highlight goes on and takes over the row, but a deleted highlight is skipped. A
        // tombstone at the start never blocks and is reused.
        if (found && existing != mark.id && known.integer(2) == 0
            && (known.integer(1) == kBookmark) != (mark.type == kBookmark)
            && (mark.type == kBookmark || mark.deleted)) {
            // Another device's mark at the same start, of the other kind: a
            // reader's text mark keeps its start against a bookmark, and
            // neither is deleted by the other's deletion. The answer shows
            // the pusher what holds the start.
            json.raw(markJson(existing));
            // No change time is taken here, so the untouched row does not show up as changed in
            // the next fetch.
            continue;
        }
        const std::int64_t time = context.nextChange(uid);
        if (existing) {
            // The row is addressed by the id the lookup returned, not by the pushed one. The
            // lookup is limited to this user and book, so a pushed id of someone else's mark
            // cannot reach that row. Start and end are written too, so a mark matched by id can
            // move.
            Database::Statement update(context.db,
                                       "UPDATE marks SET type = ?, data_type = ?, content = ?, extension = ?, color = ?, "
                                       "background = ?, start = ?, end = ?, deleted = ?, updated = ? WHERE id = ?");
            update.bind(1, mark.type).bind(2, mark.dataType).bind(3, mark.content).bind(4, mark.extension);
            update.bind(5, mark.color).bind(6, mark.background).bind(7, mark.start).bind(8, mark.end);
            update.bind(9, mark.deleted).bind(10, time).bind(11, existing).run();
        } else {
            // A deletion that matches no row is inserted as well and becomes a tombstone.
            Database::Statement insert(context.db,
                                       "INSERT INTO marks(user_id, book_id, type, data_type, content, extension, color, "
                                       "background, start, end, deleted, updated) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, uid).bind(2, bookId).bind(3, mark.type).bind(4, mark.dataType).bind(5, mark.content);
            insert.bind(6, mark.extension).bind(7, mark.color).bind(8, mark.background).bind(9, mark.start);
            insert.bind(10, mark.end).bind(11, mark.deleted).bind(12, time).run();
        }
        // The answer holds one entry per pushed mark, in the order sent. If two marks without ids
        // share a start, the second finds the row the first inserted, and both entries carry the
        // same id. lastInsertId must be read before another insert runs.
        json.raw(markJson(existing ? existing : context.db.lastInsertId()));
    }
    transaction.commit();
    json.endArray();
    return success(json.text());
}

}  // namespace standin
