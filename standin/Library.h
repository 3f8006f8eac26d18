#pragma once

#include "standin/ApiRoutes.h"
#include "standin/Database.h"
#include "standin/ObjectStore.h"
#include "standin/StandInServer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace standin {

class Context;

// The library's side of the API server: categories, books, reading positions,
// recent reads, cloud space, stored-object existence and confirmation, and the
// upgrade check. Every change takes the user's next change time, and deleted
// categories and books stay as tombstones, so a sync "after T" sees them.
class Library {
public:
    // Books one batch add takes: a whole folder dropped on the shelf goes in
    // one request.
    static constexpr std::size_t MaxBatch = 5000;
    static constexpr std::size_t MaxText = 1024;
    // The size of the pieces a sync's list goes out in.
    static constexpr std::size_t ReplyPiece = 64 * 1024;

    Library(Context& context, ObjectStore& objects);
    void addRoutes(ApiRoutes& routes);

    // Needs the database locked.
    std::int64_t defaultCategory(std::int64_t uid);
    std::int64_t createCategory(std::int64_t uid, const std::string& name, std::int64_t parentId);
    std::int64_t createBook(std::int64_t uid, const BookSeed& book);
    void setUpgrade(const UpgradeRecord& record);
    // The multipart upload of a book's file ("bookFile") beside the envelope
    // ("data"): stored under the MD5 of its content and bound to the book.
    ApiReply uploadBook(ApiCall& call, const std::string& fileName, const std::string& bytes);

    // The resource host's rule: a stored object is served to a user whose
    // library holds it, named by a sign-in token or by a download address the
    // API issued to that user (signedUrl) that has not expired. `query` holds
    // the address's parameters. What it serves is the content the user's book
    // was confirmed with; nothing when the user may not have it.
    std::optional<ObjectStore::Info> mayDownload(const std::string& name, const std::string& token,
                                                 const std::function<std::string(const char*)>& query);
    // The resource address of the object for the user, good for an hour.
    std::string signedUrl(std::int64_t uid, const std::string& name);

private:
    ApiReply addCategory(ApiCall& call);
    ApiReply editCategory(ApiCall& call);
    ApiReply deleteCategory(ApiCall& call);
    ApiReply syncCategories(ApiCall& call);
    ApiReply addBooks(ApiCall& call);
    ApiReply syncBooks(ApiCall& call);
    ApiReply loadPositions(ApiCall& call);
    ApiReply savePosition(ApiCall& call);
    ApiReply recentReads(ApiCall& call);
    ApiReply saveRecentRead(ApiCall& call);
    ApiReply deleteBook(ApiCall& call);
    ApiReply changeCategory(ApiCall& call);
    ApiReply editBook(ApiCall& call);
    ApiReply checkStorage(ApiCall& call);
    ApiReply objectExists(ApiCall& call);
    ApiReply confirmObject(ApiCall& call);
    ApiReply uploadToken(ApiCall& call);
    ApiReply upgradeCheck(ApiCall& call);

    // The user's live category or book; 912 otherwise.
    void requireCategory(std::int64_t uid, std::int64_t categoryId);
    void requireBook(std::int64_t uid, std::int64_t bookId);
    // A checked object name the user may refer to: 400 or 403 otherwise.
    std::string objectName(ApiCall& call, const char* member, std::int64_t uid);
    // Binds a stored content to the user's book; 913 when it does not fit.
    ApiReply bindObject(std::int64_t uid, std::int64_t bookId, const std::string& name,
                        const ObjectStore::Info& content);
    // The content of the MD5 under the name; a map's one content, when it
    // has that MD5 or none is asked for.
    std::optional<ObjectStore::Info> content(const std::string& name, const std::string& hash);
    // The content a book holds that was confirmed with the MD5: a map's
    // latest, which its owner replaces.
    std::optional<ObjectStore::Info> heldContent(const std::string& name, const std::string& hash);
    // The client's MD5 of its own file ("fileHash"), or the one the name
    // promises; empty when there is neither.
    static std::string claimedHash(ApiCall& call, const std::string& name);
    // A JSON array of item(id) for the ids the query (user, time) gives, in its order.
    std::string changedAfter(const char* sql, std::int64_t uid, std::int64_t after,
                             const std::function<std::string(std::int64_t)>& item);
    std::string categoryJson(std::int64_t categoryId, bool withDeleted);
    // A book as the batch add answers it.
    std::string bookJson(std::int64_t bookId);
    // A book of the sync's query as its list writes it.
    static void appendBook(std::string& list, const Database::Statement& row);
    // The MD5 of the content that heldContent gives for a book's object name
    // and MD5, from the MD5 stored first under the name and whether a content
    // of the book's MD5 is kept beside it; empty when it holds none.
    static std::string_view heldMd5(std::string_view name, std::string_view bookHash, std::string_view firstHash,
                                    bool variantKept);
    // The MD5 of the content the user's latest book of the name was
    // confirmed with; nothing when no book of the user holds it.
    std::optional<std::string> heldHash(std::int64_t uid, const std::string& name);
    std::string urlSign(std::int64_t uid, const std::string& name, std::int64_t expires) const;

    Context& context;
    ObjectStore& objects;
};

}  // namespace standin
