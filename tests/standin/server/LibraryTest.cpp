/*
 * Drives the server's library routes over HTTP and checks answer codes, listed rows and stored
 * bytes. The usual pattern is a sync from a remembered time: take a mark from an answer, change
 * something, then ask again from that mark and expect just the changes, with deletions as rows
 * flagged isDel. Ids and marks from one answer go into later requests, so the steps inside a test
 * depend on their order. LibraryTest keeps one user for its calls and seeds some data directly on
 * the server object. A second fixture follows a book's bytes through the multipart upload and
 * reads the upload token issued for it.
 */
#include "tests/standin/StandInClient.h"

#include <set>
#include <vector>

namespace {

// GoogleTest builds a new fixture object and runs SetUp for each test. Literal book ids such as
// "1" in the requests count on the server starting out with no books.
class LibraryTest : public StandInTest {
protected:
    // The base SetUp has to run first, because the user is created through server.
    void SetUp() override {
        StandInTest::SetUp();
        user = server->createUser("13800000001", "secret");
    }

    // Sends the request with the fixture user's token. Requests in another user's name go through
    // api() directly.
    Answer call(const std::string& path, const std::string& param) { return api(path, param, user.token); }

    // A missing or unreadable member becomes -1, so a comparison with a real id fails as a normal
    // expectation instead of dereferencing an empty optional.
    static std::int64_t number(const cJSON* object, const char* name) {
        return standin::JsonDocument::integer(object, name).value_or(-1);
    }
    // A missing member and an empty string both come back as "".
    static std::string text(const cJSON* object, const char* name) {
        return standin::JsonDocument::text(object, name).value_or("");
    }

    // Adds one book through the batch route and returns its id, or -1 if no row came back. quote()
    // supplies the quotation marks around the name, which is why the literal before it has none.
    // The md5 goes into both the path and md5FileName, so a later confirmation can tie the book to
    // an object of that name.
    std::int64_t addBook(const std::string& name, std::int64_t categoryId, const std::string& md5 = "") {
        const Answer a = call("/api/book/v1/add/batch",
                              R"({"bookList":[{"categoryId":)" + std::to_string(categoryId) + R"(,"bookName":)"
                                  + standin::JsonWriter::quote(name) + R"(,"fileType":5,"bookPath":"reader/bp//)" + md5
                                  + R"(.epub","md5FileName":")" + md5 + R"(","coverPath":""}]})");
        // An EXPECT rather than an ASSERT, since GoogleTest's ASSERT macros return void and can't
        // be used in a function that returns a value. Execution goes on after a failure, hence the
        // check for an empty list below.
        EXPECT_EQ(a.code(), 900) << a.body;
        const auto list = items(a);
        return list.empty() ? -1 : number(list[0], "bookId");
    }

    standin::SeededUser user;
};

TEST_F(LibraryTest, CategoriesSyncWithTombstonesAndTheDefaultCategoryTakesTheBooks) {
    // A lastSyncDate of "0" asks for the whole list. A new user already has one category, the
    // default one.
    const Answer first = call("/api/category/v1/sync", R"({"lastSyncDate":"0","syncType":"2"})");
    ASSERT_EQ(first.code(), 900);
    ASSERT_EQ(items(first).size(), 1u);
    EXPECT_EQ(text(items(first)[0], "categoryName"), "默认分类");
    const std::int64_t defaultId = number(items(first)[0], "categoryId");
    // Taken before anything is added, so the sync from this mark further down has to report what
    // the steps in between did.
    const std::int64_t mark = *standin::JsonDocument::integer(first.root(), "timestamp");

    const Answer added = call("/api/category/v1/add", R"({"categoryName":"小说","parentId":"-1"})");
    ASSERT_EQ(added.code(), 900);
    const std::int64_t novels = added.integer("categoryId");
    // Nested under the first category, so that deleting the parent later has to reach a second
    // level.
    const Answer child = call("/api/category/v1/add", R"({"categoryName":"武侠","parentId":")" + std::to_string(novels) + "\"}");
    ASSERT_EQ(child.code(), 900);
    EXPECT_EQ(child.integer("parentId"), novels);
    // An unknown parent is 912, while an empty name is 901: a reference that resolves to nothing
    // is told apart from an unusable value.
    EXPECT_EQ(call("/api/category/v1/add", R"({"categoryName":"x","parentId":"999"})").code(), 912);
    EXPECT_EQ(call("/api/category/v1/add", R"({"categoryName":"","parentId":"-1"})").code(), 901);
    EXPECT_EQ(call("/api/category/v1/edit", R"({"categoryName":"长篇小说","categoryId":")" + std::to_string(novels) + "\"}")
                  .text("categoryName"),
              "长篇小说");
    // The default category can't be deleted. It is where the books of deleted categories go, as
    // the end of this test checks.
    EXPECT_EQ(call("/api/category/v1/del", R"({"data":")" + std::to_string(defaultId) + "\"}").code(), 901);

    // The book sits in the child, not in the category that gets deleted, so its move to the
    // default category shows that the deletion covers the books of the whole subtree.
    const std::int64_t book = addBook("射雕", child.integer("categoryId"), "0123456789abcdef0123456789abcdef");
    ASSERT_EQ(call("/api/category/v1/del", R"({"data":")" + std::to_string(novels) + "\"}").code(), 900);

    const Answer changes = call("/api/category/v1/sync", R"({"lastSyncDate":")" + std::to_string(mark) + R"(","syncType":"2"})");
    // Collected into a set because the order of the two tombstones doesn't matter here. Rows
    // without isDel are passed over.
    std::set<std::int64_t> deleted;
    for (const cJSON* c : items(changes))
        if (cJSON_IsTrue(standin::JsonDocument::member(c, "isDel"))) deleted.insert(number(c, "categoryId"));
    EXPECT_EQ(deleted, (std::set<std::int64_t>{novels, child.integer("categoryId")}));
    // The new mark must lie past the old one, and a sync from it must be empty. Otherwise a client
    // that stores the mark would receive the same changes again.
    const std::int64_t newMark = *standin::JsonDocument::integer(changes.root(), "timestamp");
    EXPECT_GT(newMark, mark);
    EXPECT_TRUE(items(call("/api/category/v1/sync", R"({"lastSyncDate":")" + std::to_string(newMark) + R"(","syncType":"2"})")).empty());

    const Answer books = call("/api/book/v1/sync", R"({"lastSyncDate":"0","syncType":"2"})");
    ASSERT_EQ(items(books).size(), 1u);
    EXPECT_EQ(number(items(books)[0], "bookId"), book);
    EXPECT_EQ(number(items(books)[0], "categoryId"), defaultId);
}

TEST_F(LibraryTest, BooksAddSyncRenameMoveAndDeleteAsChangesAfterATime) {
    const std::int64_t defaultId = server->defaultCategory(user.uid);
    // The quote, the backslash and the tab all need escaping in JSON. The name has to survive the
    // request, the storage and the answer unchanged.
    const std::string name = "A \"quoted\" \\ name\twith tab";
    const Answer batch = call("/api/book/v1/add/batch",
                              R"({"bookList":[{"categoryId":)" + std::to_string(defaultId) + R"(,"bookName":)"
                                  + standin::JsonWriter::quote(name)
                                  + R"(,"fileType":5,"bookPath":"reader/bp//0123456789abcdef0123456789abcdef.epub","md5FileName":"0123456789abcdef0123456789abcdef","coverPath":"c"},)"
                                  + R"({"categoryId":4242,"bookName":"二","fileType":6,"bookPath":"p","md5FileName":"m","coverPath":""}]})");
    ASSERT_EQ(batch.code(), 900) << batch.body;
    ASSERT_EQ(items(batch).size(), 2u);
    // Ids start at 1 and follow the order of the batch. The requests below use "1" and "2"
    // literally.
    EXPECT_EQ(number(items(batch)[0], "bookId"), 1);
    EXPECT_EQ(number(items(batch)[1], "bookId"), 2);
    EXPECT_EQ(text(items(batch)[0], "bookName"), name);
    EXPECT_EQ(number(items(batch)[1], "categoryId"), defaultId) << "an unknown category gives the default one";
    // Looks at the raw text, to tell an empty array from a null or absent data member.
    EXPECT_EQ(call("/api/book/v1/add/batch", R"({"bookList":[]})").body.find("\"data\":[]") != std::string::npos, true);

    const Answer all = call("/api/book/v1/sync", R"({"lastSyncDate":"0","syncType":"2"})");
    ASSERT_EQ(items(all).size(), 2u);
    // The highest updateDate of the rows serves as the mark. From a lower one, a book that had not
    // changed since would be listed again.
    std::int64_t mark = 0;
    for (const cJSON* b : items(all)) mark = std::max(mark, number(b, "updateDate"));

    const Answer renamed = call("/api/book/v1/edit", R"({"id":"1","bookName":"新名"})");
    ASSERT_EQ(renamed.code(), 900);
    // If the rename did not move updateDate past the mark, a sync from the mark would miss it.
    EXPECT_GT(renamed.integer("updateDate"), mark);
    const std::int64_t shelf = server->createCategory(user.uid, "书架");
    EXPECT_EQ(call("/api/book/v1/changeCategory", R"({"bookId":"2","categoryId":")" + std::to_string(shelf) + "\"}").code(), 900);
    // Moving to an unknown category is refused, unlike adding with one, which falls back to the
    // default. The book must still be on the shelf in the sync below.
    EXPECT_EQ(call("/api/book/v1/changeCategory", R"({"bookId":"2","categoryId":"777"})").code(), 912);
    const Answer removed = call("/api/book/v1/del", R"({"data":"1"})");
    ASSERT_EQ(removed.code(), 900);
    EXPECT_EQ(removed.integer("totalSize"), options.defaultTotalSize);
    // A deleted book no longer resolves for a second deletion, although its tombstone is still
    // listed by the sync.
    EXPECT_EQ(call("/api/book/v1/del", R"({"data":"1"})").code(), 912);

    // Rows come in the order of their last change, each book once. Book 1 was renamed, book 2
    // moved, then book 1 deleted, so the answer is 2 and then 1, and the tombstone of book 1
    // carries the new name.
    const Answer changes = call("/api/book/v1/sync", R"({"lastSyncDate":")" + std::to_string(mark) + R"(","syncType":"2"})");
    ASSERT_EQ(items(changes).size(), 2u);
    EXPECT_EQ(number(items(changes)[0], "bookId"), 2);
    EXPECT_EQ(number(items(changes)[0], "categoryId"), shelf);
    EXPECT_EQ(number(items(changes)[1], "bookId"), 1);
    EXPECT_TRUE(cJSON_IsTrue(standin::JsonDocument::member(items(changes)[1], "isDel")));
    EXPECT_EQ(text(items(changes)[1], "bookName"), "新名");
}

// A large library's list is written in pieces and sent chunked, never copied
// whole: it is still the whole list in order.
TEST_F(LibraryTest, ABookListGoesOutAsItIsRead) {
    constexpr int Books = 1200;  // about 300 KB: several pieces
    std::vector<std::int64_t> created;
    // Seeded on the server object instead of by 1200 requests. The ids are kept in creation order
    // for the comparison with the list.
    for (int i = 0; i < Books; ++i) {
        standin::BookSeed seed;
        seed.bookName = "书 " + std::to_string(i);
        seed.bookPath = "reader/bp//" + std::to_string(i) + ".epub";
        created.push_back(server->createBook(user.uid, seed));
    }
    // Built by hand because the test needs the response headers. The sign is the MD5 of the body
    // between two copies of Signing, so the bytes signed must be the very bytes posted.
    const std::string body = envelope(R"({"lastSyncDate":"0","syncType":"2"})");
    httplib::Headers headers{{"sign", standin::crypto::md5Hex(Signing + body + Signing)}, {"token", user.token}};
    const httplib::Result result = client().Post("/app/api/book/v1/sync", headers, body, "application/json");
    ASSERT_TRUE(result);
    // A chunked response has no Content-Length, which shows that the length was not announced
    // before the list was written.
    EXPECT_EQ(result->get_header_value("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(result->has_header("Content-Length"));
    const Answer all = answer(result);
    // The failure message is cut to 200 characters, since the whole body is very long.
    ASSERT_EQ(all.code(), 900) << all.body.substr(0, 200);
    std::vector<std::int64_t> listed;
    std::int64_t mark = 0;
    for (const cJSON* b : items(all)) {
        listed.push_back(number(b, "bookId"));
        mark = std::max(mark, number(b, "updateDate"));
    }
    // Comparing the vectors checks count, order and the absence of duplicates in one step.
    EXPECT_EQ(listed, created);
    EXPECT_EQ(text(items(all).back(), "bookName"), "书 " + std::to_string(Books - 1));

    // The lock the list was read under has ended with it.
    const Answer after = call("/api/book/v1/sync", R"({"lastSyncDate":")" + std::to_string(mark) + R"(","syncType":"2"})");
    ASSERT_EQ(after.code(), 900);
    EXPECT_TRUE(items(after).empty());
}

TEST_F(LibraryTest, PositionsAndRecentReadsFollowTheUser) {
    const std::int64_t a = addBook("a", 0);
    const std::int64_t b = addBook("b", 0);
    const std::string position = "300000000012";  // beyond 32 bits: block 3
    EXPECT_EQ(call("/api/book/v1/savePageIndex", R"({"bookId":")" + std::to_string(a) + R"(","pageIndex":")" + position + "\"}").body.find("\"data\":[]") != std::string::npos, true);
    EXPECT_EQ(call("/api/book/v1/savePageIndex", R"({"bookId":"99","pageIndex":"1"})").code(), 912);
    EXPECT_EQ(call("/api/book/v1/savePageIndex", R"({"bookId":"1","pageIndex":"-4"})").code(), 901);
    const Answer positions = call("/api/book/v1/getPageIndex", R"({"lastSyncDate":"0"})");
    ASSERT_EQ(items(positions).size(), 1u);
    // The position must be held in 64 bits: cut to an unsigned 32-bit value, 300000000012 would
    // come back as 3647256588.
    EXPECT_EQ(number(items(positions)[0], "pageIndex"), 300000000012);
    const std::int64_t mark = number(items(positions)[0], "lastSyncDate");
    EXPECT_TRUE(items(call("/api/book/v1/getPageIndex", R"({"lastSyncDate":")" + std::to_string(mark) + "\"}")).empty());

    // The answer's data is a bare number, the time of the read, and it must be strictly later than
    // the time of the position saved before it.
    const Answer readA = call("/api/book/v1/saveLatestReadBook", R"({"data":")" + std::to_string(a) + "\"}");
    ASSERT_TRUE(cJSON_IsNumber(readA.data()));
    EXPECT_GT(*standin::JsonDocument::integer(readA.data()), mark);
    call("/api/book/v1/saveLatestReadBook", R"({"data":")" + std::to_string(b) + "\"}");
    const Answer recent = call("/api/book/v1/getReadBookRecords", "");
    ASSERT_EQ(items(recent).size(), 2u);
    // The records are plain book ids, not objects, with the latest read first.
    EXPECT_EQ(*standin::JsonDocument::integer(items(recent)[0]), b);
    EXPECT_EQ(*standin::JsonDocument::integer(items(recent)[1]), a);

    const standin::SeededUser other = server->createUser("13800000002", "secret");
    EXPECT_TRUE(items(api("/api/book/v1/getReadBookRecords", "", other.token)).empty());
    EXPECT_EQ(api("/api/book/v1/savePageIndex", R"({"bookId":")" + std::to_string(a) + R"(","pageIndex":"1"})", other.token).code(), 912);
}

TEST_F(LibraryTest, ExistenceAndConfirmationBindStoredObjectsToTheUser) {
    const std::string bytes(5000, 'x');
    const std::string md5 = standin::crypto::md5Hex(bytes);
    const std::string name = md5 + ".epub";
    const std::int64_t book = addBook("a", 0, md5);

    // The book row alone does not make the object exist; its bytes have not been stored yet.
    EXPECT_TRUE(cJSON_IsFalse(standin::JsonDocument::member(call("/doc/sevenfile/v1/exists", R"({"data":")" + name + "\"}").data(), "hasExistFile")));
    // The same request is sent before and after the object is stored, and goes from 914 to 900.
    const std::string confirm = R"({"bookId":")" + std::to_string(book) + R"(","md5FileName":")" + name + R"(","fileSize":"5000"})";
    EXPECT_EQ(call("/api/book/v1/confirm", confirm).code(), 914) << "not stored";
    server->storeObject(name, bytes);
    const Answer exists = call("/doc/sevenfile/v1/exists", R"({"data":")" + name + "\"}");
    ASSERT_TRUE(cJSON_IsTrue(standin::JsonDocument::member(exists.data(), "hasExistFile")));
    const cJSON* file = standin::JsonDocument::member(exists.data(), "fileVo");
    EXPECT_EQ(number(file, "sevenFileSize"), 5000);
    EXPECT_EQ(text(file, "sevenFileHash"), standin::crypto::md5Hex(bytes));
    // rfind with position 0 tests for a prefix. The "?" in it demands that a query follows the
    // object's name.
    EXPECT_EQ(exists.text("url").rfind(server->resourceBase() + name + "?", 0), 0u) << "a signed address";

    // One byte less than the 5000 stored is enough for a refusal.
    EXPECT_EQ(call("/api/book/v1/confirm", R"({"bookId":")" + std::to_string(book) + R"(","md5FileName":")" + name + R"(","fileSize":"4999"})").code(), 914);
    EXPECT_TRUE(cJSON_IsTrue(standin::JsonDocument::member(call("/api/book/v1/checkFileStorage", R"({"data":"5000"})").data(), "ok")));
    const Answer confirmed = call("/api/book/v1/confirm", confirm);
    ASSERT_EQ(confirmed.code(), 900);
    EXPECT_EQ(confirmed.integer("usedSize"), 5000);
    EXPECT_EQ(confirmed.integer("isUpload"), 1);
    // A second book on the same object counts the space once.
    const std::int64_t copy = addBook("b", 0, md5);
    // Counting by book instead of by object would give 10000.
    EXPECT_EQ(call("/api/book/v1/confirm", R"({"bookId":")" + std::to_string(copy) + R"(","md5FileName":")" + name + R"(","fileSize":"5000"})").integer("usedSize"), 5000);
    // With 5000 bytes used, a file as large as the whole quota no longer fits.
    EXPECT_TRUE(cJSON_IsFalse(standin::JsonDocument::member(call("/api/book/v1/checkFileStorage", R"({"data":")" + std::to_string(options.defaultTotalSize) + "\"}").data(), "ok")));

    const auto download = client().Get(("/resource/" + name).c_str(), httplib::Headers{{"token", user.token}});
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(download->body, bytes);
    const Answer synced = call("/api/book/v1/sync", R"({"lastSyncDate":"0","syncType":"2"})");
    EXPECT_EQ(number(items(synced)[0], "isUpload"), 1);
}

TEST_F(LibraryTest, HostileObjectNamesAreRefusedEverywhere) {
    const std::string mine = std::to_string(user.uid) + "_1700000000000.mindz";
    server->storeObject(mine, "map");
    // Each name goes to two places: apiCode is the code in the existence check's answer,
    // httpStatus the status of the resource host. The rows with 400 have a malformed name, such as
    // upper-case hex, an empty extension or one of eleven letters. The row with 999 is well formed
    // but carries another user's id, so it gets 403 from both.
    const struct {
        std::string name;
        int apiCode;
        int httpStatus;
    } cases[] = {
        {"", 400, 400},
        {"..", 400, 400},
        {"../standin.sqlite", 400, 400},
        {"0123456789ABCDEF0123456789ABCDEF.epub", 400, 400},
        {"0123456789abcdef0123456789abcdef.", 400, 400},
        {"0123456789abcdef0123456789abcdef.ep/ub", 400, 400},
        {"0123456789abcdef0123456789abcdef.abcdefghijk", 400, 400},
        {"12_34.mind", 400, 400},
        {"x_1.mindz", 400, 400},
        {"999_1700000000000.mindz", 403, 403},
        {mine, 900, 403},  // stored, but no book of the user holds it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call("/doc/sevenfile/v1/exists", "{\"data\":" + standin::JsonWriter::quote(c.name) + "}").code(), c.apiCode) << c.name;
        const auto response = client().Get(("/resource/" + c.name).c_str(), httplib::Headers{{"token", user.token}});
        ASSERT_TRUE(response) << c.name;
        EXPECT_EQ(response->status, c.httpStatus) << c.name;
    }
}

}  // namespace

namespace {

class UploadRoadTest : public StandInTest {};

TEST_F(UploadRoadTest, MultipartUploadAndServerIssuedKitTokens) {
    const standin::SeededUser user = server->createUser("13800000001", "secret");
    const std::string bytes = "an epub";
    const std::string name = standin::crypto::md5Hex(bytes) + ".epub";
    standin::BookSeed seed;
    seed.bookPath = "reader/bp//" + name;
    const std::int64_t book = server->createBook(user.uid, seed);
    // An empty sign means the correct one is computed over data, and any other text is sent as it
    // stands. file is the name the client gives the upload.
    const auto upload = [&](const std::string& token, const std::string& sign, const std::string& file) {
        const std::string data = envelope(R"({"bookId":")" + std::to_string(book) + R"(","uuid":"123"})");
        httplib::MultipartFormDataItems items{
            {"data", data, "", ""},
            {"sign", sign.empty() ? standin::crypto::md5Hex(Signing + data + Signing) : sign, "", ""},
            {"token", token, "", ""},
            {"bookFile", bytes, file, "application/octet-stream"},
        };
        return answer(client().Post("/app/doc/upload/book", items));
    };
    // Each of the three refusals spoils one thing in a request that is otherwise good: the sign,
    // the token, then the extension in the file name.
    EXPECT_EQ(upload(user.token, "bad", "x.epub").code(), 902);
    EXPECT_EQ(upload("nobody", "", "x.epub").code(), 905);
    EXPECT_EQ(upload(user.token, "", "x.e/pub").code(), 400);
    const Answer stored = upload(user.token, "", "x.epub");
    ASSERT_EQ(stored.code(), 900) << stored.body;
    // The stored name is made of the content's MD5 and the upload's extension; the "x" of "x.epub"
    // is dropped.
    EXPECT_EQ(stored.text("md5FileName"), name);
    EXPECT_EQ(stored.integer("usedSize"), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(server->objectBytes(name), bytes);

    EXPECT_EQ(api("/doc/sevenfile/v1/token", R"({"data":")" + std::to_string(book) + "\"}").code(), 905);
    const Answer token = api("/doc/sevenfile/v1/token", R"({"data":")" + std::to_string(book) + "\"}", user.token);
    ASSERT_TRUE(cJSON_IsString(token.data()));
    const std::string issued = token.data()->valuestring;
    EXPECT_EQ(issued.rfind(server->kitKeys().accessKey + ":", 0), 0u);
    std::string policy;
    // The token has the form access key, signature, policy, joined by colons. Base64url text
    // contains no colon, so everything after the last one is the policy.
    ASSERT_TRUE(standin::crypto::decodeBase64Url(issued.substr(issued.rfind(':') + 1), &policy));
    standin::JsonDocument scope(policy);
    EXPECT_EQ(standin::JsonDocument::text(scope.get(), "scope"), server->kitKeys().bucket + ":" + name)
        << "the book's object alone";
    EXPECT_EQ(standin::JsonDocument::text(scope.get(), "endUser"), std::to_string(user.uid));
}

}  // namespace
