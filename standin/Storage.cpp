/*
 * Works out a user's space from the database on each call, so the figures follow the book rows
 * without a stored counter to keep in step.
 */
#include "standin/Storage.h"

#include "standin/Context.h"

namespace standin {

Storage Storage::of(Context& context, std::int64_t uid) {
    Storage storage;
    Database::Statement total(context.db, "SELECT total_size FROM users WHERE id = ?");
    total.bind(1, uid);
    // An unknown user has no row and keeps a total of 0, hence no free space.
    if (total.step()) storage.total = total.integer(0);
    // Each content the user's books hold counts once.
    Database::Statement used(context.db,
                             "SELECT COALESCE(SUM(object_size), 0) FROM (SELECT DISTINCT object_name, object_hash, "
                             "object_size FROM books WHERE user_id = ? AND deleted = 0 AND is_upload = 1)");
    // Two books sharing one 500-byte object plus a third with 300 bytes give 800, not 1300.
    used.bind(1, uid);
    if (used.step()) storage.used = used.integer(0);
    return storage;
}

std::string Storage::members() const {
    return "\"totalSize\":" + std::to_string(total) + ",\"freeSize\":" + std::to_string(free())
           + ",\"usedSize\":" + std::to_string(used);
}

}  // namespace standin
