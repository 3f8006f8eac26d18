// Each user's data stays that user's: the note server, the object store and
// the resource host refuse another user's token, no token, and content that
// does not belong under a name; and what the server keeps on disk is its
// owner's alone.
#include "tests/standin/StandInClient.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Holds two users, so that one can ask for what belongs to the other. The helpers keep the name a
// request is made in apart from the token it carries, and return plain codes or statuses, which
// lets the tests list their cases as tables. Uploading, confirming and downloading are separate
// steps: put() stores bytes, confirm() binds them to a book, download() asks for them back.
class OwnDataTest : public StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        alice = server->createUser("13800000001", "secret-a");
        bob = server->createUser("13800000002", "secret-b");
    }

    // A missing code becomes -1, which matches none of the codes the tests expect.
    static int noteCode(const Answer& a) {
        return static_cast<int>(standin::JsonDocument::integer(a.root(), "code").value_or(-1));
    }

    // A note request in `uid`'s name with the given token field (empty: none).
    Answer notes(const char* what, std::int64_t uid, const std::string& token, const std::string& marks = {}) {
        // uid and token are independent here, so a request can name alice and carry bob's token.
        auto fields = noteFields(uid, "12", token);
        // what is a C string, so it is turned into a std::string first; comparing the pointers
        // would not compare the text.
        if (std::string(what) == "push") fields["marks"] = marks;
        else fields["lastUpdateTimes"] = "0";
        return form(std::string("/note/reader/bookmark/") + (std::string(what) == "push" ? "pushMark_new.shtml"
                                                                                        : "fetch_new.shtml"),
                    fields);
    }

    // An upload token signed with the kit's key pair: as the application signs
    // it itself (no user), or as the API issues it to a user.
    std::string kitToken(const std::string& scope, std::optional<std::int64_t> user = std::nullopt) const {
        const standin::KitKeys& keys = server->kitKeys();
        standin::JsonWriter policy;
        // The clock counts milliseconds and the deadline seconds, hence the division; the token
        // holds for an hour from the test's clock.
        policy.beginObject().key("scope").value(scope).key("deadline").value(now.load() / 1000 + 3600);
        // Signed into the policy, so the user can't be changed without breaking the signature. A
        // token without this member is bound to no user.
        if (user) policy.key("endUser").value(std::to_string(*user));
        policy.endObject();
        const std::string encoded = standin::crypto::base64Url(policy.text());
        // The signature is computed over the encoded policy, not over its JSON, and the same
        // encoded text is then sent as the last part.
        return keys.accessKey + ":" + standin::crypto::base64Url(standin::crypto::hmacSha1(keys.secretKey, encoded))
               + ":" + encoded;
    }
    std::string apiToken(const standin::SeededUser& user, std::int64_t book) const {
        const Answer a = api("/doc/sevenfile/v1/token", "{\"data\":\"" + std::to_string(book) + "\"}", user.token);
        // A refusal gives an empty string, which the tests use as the sign that no token was
        // issued.
        return cJSON_IsString(a.data()) ? a.data()->valuestring : std::string();
    }

    // The kit's two steps, one block; the upload host's HTTP status.
    int put(const std::string& uploadToken, const std::string& key, const std::string& bytes) const {
        // The first step sends the bytes as one block and gets a ctx back; the second sends that
        // ctx as its body to make the file, with the key base64url-encoded in the path. Both steps
        // carry the same token.
        httplib::Headers headers{{"Authorization", "UpToken " + uploadToken}};
        const auto block = client().Post(("/upload/mkblk/" + std::to_string(bytes.size())).c_str(), headers, bytes,
                                         "application/octet-stream");
        // A refusal of the block ends the upload with that status. 0 stands for no response at
        // all, so it can't be taken for an HTTP status.
        if (!block || block->status != 200) return block ? block->status : 0;
        const Answer answerOfBlock = answer(block);
        const auto ctx = standin::JsonDocument::text(answerOfBlock.root(), "ctx");
        const auto file = client().Post(("/upload/mkfile/" + std::to_string(bytes.size()) + "/key/"
                                         + standin::crypto::base64Url(key))
                                            .c_str(),
                                        headers, ctx.value_or(""), "application/octet-stream");
        return file ? file->status : 0;
    }

    // A book of the user whose file is `name`.
    std::int64_t book(const standin::SeededUser& user, const std::string& name) {
        standin::BookSeed seed;
        seed.bookPath = "reader/bp//" + name;
        // The part before the first dot: the MD5 for an epub, the user id and number for a map.
        seed.md5FileName = name.substr(0, name.find('.'));
        return server->createBook(user.uid, seed);
    }
    // The confirmation of the book's upload as the client sends it: name,
    // size, and the MD5 of its own copy (none: not sent).
    Answer confirm(const standin::SeededUser& user, std::int64_t book, const std::string& name,
                   const std::string& bytes, std::optional<std::string> hash = std::string("own")) {
        // hash has three forms: "own", the default, sends the MD5 of bytes, nullopt leaves the
        // field out, and any other text is sent as it is. The object stays open until the closing
        // brace is added in the call, so that the optional field can still be appended.
        std::string param = "{\"bookId\":\"" + std::to_string(book) + "\",\"md5FileName\":\"" + name
                            + "\",\"fileSize\":\"" + std::to_string(bytes.size()) + "\"";
        if (hash) param += ",\"fileHash\":\"" + (*hash == "own" ? standin::crypto::md5Hex(bytes) : *hash) + "\"";
        return api("/api/book/v1/confirm", param + "}", user.token);
    }
    // The existence check, with the MD5 of the asker's own copy when given.
    Answer exists(const standin::SeededUser& user, const std::string& name, const std::string& hash = {}) {
        // An empty hash leaves the fileHash field out altogether instead of sending it empty.
        return api("/doc/sevenfile/v1/exists",
                   "{\"data\":\"" + name + "\"" + (hash.empty() ? "" : ",\"fileHash\":\"" + hash + "\"") + "}",
                   user.token);
    }
    static bool found(const Answer& a) {
        return cJSON_IsTrue(standin::JsonDocument::member(a.data(), "hasExistFile"));
    }
    // A book of the user whose file is `name`, confirmed as uploaded.
    std::int64_t holdObject(const standin::SeededUser& user, const std::string& name, const std::string& bytes) {
        // The object must have been stored before, because the confirmation binds existing bytes
        // and does not upload them.
        const std::int64_t held = book(user, name);
        const Answer confirmed = confirm(user, held, name, bytes);
        // Not an ASSERT, as the function returns a value; the id comes back even when the
        // confirmation failed.
        EXPECT_EQ(confirmed.code(), 900) << confirmed.body;
        return held;
    }

    int download(const std::string& target, const std::string& token = {}) const {
        // Without a token no header is sent, which leaves a signed query in target as the one
        // thing that can grant the download.
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("token", token);
        const auto response = client().Get(target.c_str(), headers);
        return response ? response->status : 0;
    }
    std::string resourcePath(const std::string& url) const {
        const std::string root = "http://127.0.0.1:" + std::to_string(server->port());
        return url.compare(0, root.size(), root) == 0 ? url.substr(root.size()) : url;
    }

    standin::SeededUser alice;
    standin::SeededUser bob;
};

const char* const kMark =
    R"([{"id" : -1,"content" : "床前","extension" : "","startNumber" : 100000000000,"endNumber" : 100000000005,"type" : 3,"dataType" : 1,"color" : "","background" : "","deleted" : 0}])";

TEST_F(OwnDataTest, TheNoteServerAnswersOnlyForTheTokensOwnUser) {
    // Alice's one mark is there before the refused requests, so the count at the end would show an
    // added one.
    ASSERT_EQ(noteCode(notes("push", alice.uid, alice.token, kMark)), 200);
    // All the requests are made in alice's name. Another user's live token is 403, a missing one
    // 401 and one the server does not know 905. The last row carries alice's own token, so there
    // the content is what gets refused.
    const struct {
        const char* what;
        const char* request;
        std::string token;
        std::string marks;
        int code;
    } cases[] = {
        {"another user's token reads", "fetch", bob.token, {}, 403},
        {"another user's token writes", "push", bob.token, kMark, 403},
        {"no token reads", "fetch", {}, {}, 401},
        {"no token writes", "push", {}, kMark, 401},
        {"an ended token", "fetch", "00000000000000000000000000000000", {}, 905},
        {"content that is no marks", "push", alice.token, R"({"startNumber":1})", 400},
    };
    for (const auto& c : cases) {
        const Answer a = notes(c.request, alice.uid, c.token, c.marks);
        EXPECT_EQ(noteCode(a), c.code) << c.what << ": " << a.body;
        // A refusal must have no data member at all, not just an empty one.
        EXPECT_EQ(standin::JsonDocument::member(a.root(), "data"), nullptr) << c.what;
    }
    const Answer own = notes("fetch", alice.uid, alice.token);
    ASSERT_EQ(items(own).size(), 1u) << "nothing of the refused requests changed the marks";
    EXPECT_EQ(standin::JsonDocument::text(items(own)[0], "content"), "床前");
}

// Refused alike whether the user id names someone or no one: a request
// without that user's token learns nothing of which users exist.
TEST_F(OwnDataTest, TheNoteServerRefusesAStrangersRequestAlikeForEveryUserId) {
    // Just two users exist in this test, so an id 100 past bob's belongs to no one.
    const std::int64_t nobody = bob.uid + 100;
    const struct {
        const char* what;
        std::string token;
    } cases[] = {
        {"no token", {}},
        {"another user's token", bob.token},
        {"an ended token", "00000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        const Answer toAlice = notes("fetch", alice.uid, c.token);
        const Answer toNobody = notes("fetch", nobody, c.token);
        EXPECT_NE(noteCode(toAlice), 200) << c.what;
        // Compares the whole bodies. A message that differed would tell the two ids apart even
        // with equal codes.
        EXPECT_EQ(toAlice.body, toNobody.body) << c.what;
    }
}

// Every library route that takes an id resolves it within the caller's own
// library: another user's category or book is "no such data" (912), and no
// route of the caller's lists another user's rows.
TEST_F(OwnDataTest, TheLibraryRoutesResolveIdsWithinTheCallersOwnLibrary) {
    const std::string bytes = "alice's book";
    const std::string name = standin::crypto::md5Hex(bytes) + ".epub";
    server->storeObject(name, bytes);
    const std::int64_t aliceCategory = server->createCategory(alice.uid, "小说");
    const std::int64_t aliceBook = holdObject(alice, name, bytes);
    // The position and the read record give alice a row in each of the four lists compared below;
    // an empty list could not show a loss.
    ASSERT_EQ(api("/api/book/v1/savePageIndex", R"({"bookId":")" + std::to_string(aliceBook) + R"(","pageIndex":"7"})",
                  alice.token).code(),
              900);
    ASSERT_EQ(api("/api/book/v1/saveLatestReadBook", R"({"data":")" + std::to_string(aliceBook) + "\"}", alice.token)
                  .code(),
              900);
    // Bob needs a book of his own for the case that moves it into alice's category. There the
    // category is the foreign id, not the book.
    const std::int64_t bobBook = book(bob, name);
    const std::string syncParam = R"({"lastSyncDate":"0","syncType":"2"})";
    // Joins the raw bodies of alice's four lists. Comparing them later catches a change in any
    // member or in the order of the rows.
    const auto aliceSees = [&] {
        std::string seen;
        for (const char* path : {"/api/category/v1/sync", "/api/book/v1/sync", "/api/book/v1/getPageIndex",
                                 "/api/book/v1/getReadBookRecords"})
            seen += api(path, syncParam, alice.token).body;
        return seen;
    };
    const std::string before = aliceSees();

    const std::string category = std::to_string(aliceCategory);
    const std::string theirs = std::to_string(aliceBook);
    // Each request is complete and names an id of alice's in one place. changeCategory appears
    // twice, since it takes two ids: once the book is hers, once the category. The confirmation
    // gives the right name and size, so the book id is the one reason left to refuse it.
    const struct {
        const char* path;
        std::string param;
    } cases[] = {
        {"/api/category/v1/add", R"({"categoryName":"x","parentId":")" + category + "\"}"},
        {"/api/category/v1/edit", R"({"categoryName":"x","categoryId":")" + category + "\"}"},
        {"/api/category/v1/del", R"({"data":")" + category + "\"}"},
        {"/api/book/v1/edit", R"({"id":")" + theirs + R"(","bookName":"x"})"},
        {"/api/book/v1/del", R"({"data":")" + theirs + "\"}"},
        {"/api/book/v1/changeCategory",
         R"({"bookId":")" + theirs + R"(","categoryId":")" + std::to_string(server->defaultCategory(bob.uid)) + "\"}"},
        {"/api/book/v1/changeCategory", R"({"bookId":")" + std::to_string(bobBook) + R"(","categoryId":")" + category + "\"}"},
        {"/api/book/v1/savePageIndex", R"({"bookId":")" + theirs + R"(","pageIndex":"1"})"},
        {"/api/book/v1/saveLatestReadBook", R"({"data":")" + theirs + "\"}"},
        {"/doc/sevenfile/v1/token", R"({"data":")" + theirs + "\"}"},
        {"/api/book/v1/confirm", R"({"bookId":")" + theirs + R"(","md5FileName":")" + name + R"(","fileSize":")"
                                     + std::to_string(bytes.size()) + "\"}"},
    };
    for (const auto& c : cases) {
        // Bob's token is good, so his refusal is about the id. Without a live token the answer is
        // 905 for the same request, which says nothing about the id.
        EXPECT_EQ(api(c.path, c.param, bob.token).code(), 912) << c.path << " " << c.param;
        EXPECT_EQ(api(c.path, c.param).code(), 905) << c.path << " without a token";
        EXPECT_EQ(api(c.path, c.param, "00000000000000000000000000000000").code(), 905) << c.path << " ended token";
    }
    // The sign is correct and bob's token is live, so the 912 has to come from the book id.
    const std::string data = envelope(R"({"bookId":")" + theirs + R"(","uuid":"123"})");
    const httplib::MultipartFormDataItems upload{
        {"data", data, "", ""},
        {"sign", standin::crypto::md5Hex(Signing + data + Signing), "", ""},
        {"token", bob.token, "", ""},
        {"bookFile", "bob's bytes", "x.epub", "application/octet-stream"},
    };
    EXPECT_EQ(answer(client().Post("/app/doc/upload/book", upload)).code(), 912) << "an upload onto another's book";
    const Answer added = api("/api/book/v1/add/batch",
                             R"({"bookList":[{"categoryId":)" + category
                                 + R"(,"bookName":"b","fileType":5,"bookPath":"p","md5FileName":"m","coverPath":""}]})",
                             bob.token);
    ASSERT_EQ(items(added).size(), 1u);
    EXPECT_EQ(standin::JsonDocument::integer(items(added)[0], "categoryId"), server->defaultCategory(bob.uid))
        << "another user's category gives the caller's default one";

    // Taken after the refused requests, the upload and the batch, so it covers them all.
    EXPECT_EQ(aliceSees(), before) << "nothing of alice's changed";
    // Where member is null the rows are bare ids, and the row itself is read as the number.
    const struct {
        const char* path;
        const char* member;  // none: a list of book ids
        std::int64_t alices;
    } lists[] = {
        {"/api/category/v1/sync", "categoryId", aliceCategory},
        {"/api/book/v1/sync", "bookId", aliceBook},
        {"/api/book/v1/getPageIndex", "bookId", aliceBook},
        {"/api/book/v1/getReadBookRecords", nullptr, aliceBook},
    };
    for (const auto& l : lists) {
        const Answer listed = api(l.path, syncParam, bob.token);
        ASSERT_EQ(listed.code(), 900) << l.path;
        // Goes through bob's rows one by one, because his lists need not be empty: he has a
        // default category and books.
        for (const cJSON* row : items(listed))
            EXPECT_NE(l.member ? standin::JsonDocument::integer(row, l.member) : standin::JsonDocument::integer(row),
                      l.alices)
                << l.path << ": " << listed.body;
    }
}

TEST_F(OwnDataTest, TheObjectStoreKeepsNamesToTheirContentAndIssuedTokensToTheirKeyAndUser) {
    // Three kinds of name with three kinds of promise: the epub's is the MD5 of its content, the
    // map's starts with its owner's user id, and the text's is an MD5 that says nothing about the
    // bytes stored under it.
    const std::string book = "hello, a book";
    const std::string name = standin::crypto::md5Hex(book) + ".epub";
    const std::string map = std::to_string(alice.uid) + "_1700000000000.mindz";
    const std::string txt = "00112233445566778899aabbccddeeff.txt";
    const std::int64_t aliceMap = server->createBook(alice.uid, {0, "Main Mind", 4, "reader/bp//" + map, "", "", "", ""});
    const std::int64_t aliceBook = server->createBook(alice.uid, {0, "a", 5, "reader/bp//" + name, "", "", "", ""});
    const std::int64_t bobBook = server->createBook(bob.uid, {0, "b", 5, "reader/bp//" + name, "", "", "", ""});

    // The owners' own uploads, with the key pair's token as the application signs it.
    ASSERT_EQ(put(kitToken(server->kitKeys().bucket + ":" + name), name, book), 200);
    ASSERT_EQ(put(kitToken(server->kitKeys().bucket + ":" + map), map, "alice's map"), 200);
    ASSERT_EQ(put(kitToken(server->kitKeys().bucket + ":" + txt), txt, "re-encoded text"), 200);

    // Bob has a book on the same epub name, so the API issues him a token for that key.
    const std::string bobsToken = apiToken(bob, bobBook);
    ASSERT_FALSE(bobsToken.empty());
    const std::string bucket = server->kitKeys().bucket;
    // 401 means the token is not valid for the key, 403 that its user may not write there, 409
    // that the content does not fit the name. The third row's scope is the bucket alone, so it
    // passes the key check and fails on the content. The fifth row's scope does fit the map and
    // its signature is good; it is refused because the token was issued to bob and the map is
    // alice's.
    const struct {
        const char* what;
        std::string token;
        std::string key;
        std::string bytes;
        int status;
    } cases[] = {
        {"no token", "", name, "other bytes", 401},
        {"a token of another key pair", "xyz:abc:def", name, "other bytes", 401},
        {"another content under an MD5 name", kitToken(bucket), name, "other bytes", 409},
        {"an issued token for another key", bobsToken, map, "bob's map", 401},
        {"a token issued to another user for the map", kitToken(bucket + ":" + map, bob.uid), map, "bob's map", 403},
        {"an issued token and wrong content", bobsToken, name, "other bytes", 409},
    };
    for (const auto& c : cases) EXPECT_EQ(put(c.token, c.key, c.bytes), c.status) << c.what;
    // The book itself can be created with a path to alice's map; the refusal comes when a token is
    // asked for it.
    const std::int64_t disguised = server->createBook(bob.uid, {0, "m", 4, "reader/bp//" + map, "", "", "", ""});
    EXPECT_TRUE(apiToken(bob, disguised).empty()) << "the API issues no token for another user's map";
    // Another text under a TXT's name is kept apart: the first stays as it was.
    EXPECT_EQ(put(kitToken(bucket + ":" + txt), txt, "other text"), 200);
    EXPECT_EQ(server->objectBytes(name), book);
    EXPECT_EQ(server->objectBytes(map), "alice's map");
    // The upload of the other text was answered with 200, yet the bytes under the plain name are
    // still the first ones.
    EXPECT_EQ(server->objectBytes(txt), "re-encoded text");

    // What an issued token may do: its own key, the same content again, its user's map again.
    EXPECT_EQ(put(bobsToken, name, book), 200);
    // A map may be replaced by its owner: its name carries a user id and no MD5, so new content
    // does not contradict it.
    EXPECT_EQ(put(apiToken(alice, aliceMap), map, "alice's map, saved again"), 200);
    EXPECT_EQ(server->objectBytes(map), "alice's map, saved again");
    EXPECT_FALSE(apiToken(alice, aliceBook).empty());
}

TEST_F(OwnDataTest, TheResourceHostServesAnObjectOnlyToUsersWhoseLibraryHoldsIt) {
    const std::string bytes = "a shared book";
    const std::string name = standin::crypto::md5Hex(bytes) + ".epub";
    const std::string map = std::to_string(alice.uid) + "_1700000000000.mindz";
    server->storeObject(name, bytes);
    server->storeObject(map, "alice's map");
    // Confirming puts both objects into alice's library. Storing them alone gives no one the right
    // to download.
    holdObject(alice, name, bytes);
    holdObject(alice, map, "alice's map");
    const standin::SeededUser carol = server->createUser("13800000003", "secret-c");

    // The existence check hands out the URL. For a name that is the content's MD5 it does so even
    // to a user who doesn't hold the object.
    const auto urlOf = [&](const standin::SeededUser& user, const std::string& object) {
        return exists(user, object).text("url");
    };
    const std::string url = urlOf(alice, name);
    ASSERT_EQ(url.rfind(server->resourceBase() + name + "?", 0), 0u) << url;
    std::string tampered = url;
    // Swaps the last character for one that is sure to differ, whichever it was; always writing
    // 'A' could leave the URL unchanged.
    tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
    // Issued while bob does not hold the book. The same URL is used again after he does.
    const std::string bobsUrl = urlOf(bob, name);

    // The two expiries are the largest and the smallest signed 64-bit value, where careless
    // arithmetic would overflow. The three rows with 200 come last and show that the same paths do
    // work for alice, by token as well as by her URL.
    const struct {
        const char* what;
        std::string target;
        std::string token;
        int status;
    } cases[] = {
        {"no token", "/resource/" + name, "", 403},
        {"a guessed map name", "/resource/" + map, "", 403},
        {"another user's token", "/resource/" + name, bob.token, 403},
        {"another user's token for a map", "/resource/" + map, bob.token, 403},
        {"a token that ended", "/resource/" + name, "0123456789abcdef0123456789abcdef", 403},
        {"a URL issued to a user who does not hold it", resourcePath(bobsUrl), "", 403},
        {"a URL whose sign was changed", resourcePath(tampered), "", 403},
        {"an expiry past any clock", "/resource/" + name + "?uid=" + std::to_string(alice.uid)
                                         + "&e=9223372036854775807&sign=00", "", 403},
        {"an expiry before any clock", "/resource/" + name + "?uid=" + std::to_string(alice.uid)
                                           + "&e=-9223372036854775808&sign=00", "", 403},
        {"the owner's token", "/resource/" + name, alice.token, 200},
        {"the owner's token for the map", "/resource/" + map, alice.token, 200},
        {"the URL issued to the owner", resourcePath(url), "", 200},
    };
    for (const auto& c : cases) EXPECT_EQ(download(c.target, c.token), c.status) << c.what;

    // An object shared by content serves every user who holds it.
    holdObject(bob, name, bytes);
    EXPECT_EQ(download("/resource/" + name, bob.token), 200);
    // This is the URL refused in the table, and it works now: the library is looked at when the
    // object is fetched, not when the URL is issued.
    EXPECT_EQ(download(resourcePath(bobsUrl)), 200);
    EXPECT_EQ(download("/resource/" + name, carol.token), 403);
    // An issued URL ends.
    now += 2 * 3600 * 1000LL;
    // The clock has moved by 7200000 ms, two hours, which is past the URL's expiry. Alice's login
    // token still works after it.
    EXPECT_EQ(download(resourcePath(url)), 403);
    EXPECT_EQ(download("/resource/" + name, alice.token), 200);
}

// A TXT book's name is the MD5 of the file it was converted from, which says
// nothing of the text stored under it: a user who stores other text there
// first takes nothing from the owner, whose text is kept apart, bound to the
// owner's book and served to the owner alone.
TEST_F(OwnDataTest, OtherTextStoredFirstUnderATxtNameTakesNothingFromItsOwner) {
    const std::string txt = "00112233445566778899aabbccddeeff.txt";
    const std::string bobsText = "bob's text, stored first";
    const std::string alicesText = "alice's own text";
    const std::int64_t bobsBook = book(bob, txt);
    // Bob uploads and confirms first, so his text is there when alice comes to the same name.
    ASSERT_EQ(put(apiToken(bob, bobsBook), txt, bobsText), 200);
    ASSERT_EQ(confirm(bob, bobsBook, txt, bobsText).code(), 900);

    const std::int64_t alicesBook = book(alice, txt);
    EXPECT_FALSE(found(exists(alice, txt, standin::crypto::md5Hex(alicesText))))
        << "no text of Alice's content is stored yet";
    // Alice gives the name and the right size of bob's text, but no MD5, and gets nothing bound to
    // her book.
    EXPECT_EQ(confirm(alice, alicesBook, txt, bobsText, std::nullopt).code(), 914) << "the name alone binds nothing";
    // The name is already taken by other bytes, and the upload still has to succeed.
    ASSERT_EQ(put(apiToken(alice, alicesBook), txt, alicesText), 200);
    ASSERT_EQ(confirm(alice, alicesBook, txt, alicesText).code(), 900);

    // Both users ask for the same path, so the token alone decides whose text is served.
    const auto body = [&](const standin::SeededUser& user) {
        const auto response = client().Get(("/resource/" + txt).c_str(), httplib::Headers{{"token", user.token}});
        return response && response->status == 200 ? response->body : std::string("<refused>");
    };
    EXPECT_EQ(body(alice), alicesText);
    EXPECT_EQ(body(bob), bobsText);
    // What a download checks against: the content each one's book holds.
    EXPECT_EQ(standin::JsonDocument::text(standin::JsonDocument::member(exists(alice, txt).data(), "fileVo"),
                                          "sevenFileHash"),
              standin::crypto::md5Hex(alicesText));
    // Confirming again counts nothing twice: the used size stays at the 16 bytes of alice's text,
    // without bob's.
    EXPECT_EQ(confirm(alice, alicesBook, txt, alicesText).integer("usedSize"),
              static_cast<std::int64_t>(alicesText.size()));
}

// Shared by content, as intended, but where the name does not promise the
// content (a TXT's) the name alone is no claim: the existence check tells of
// a stored text only to who holds it or names its MD5 (of an own copy), and
// the confirmation binds it only with that MD5. An MD5 name is its content's
// MD5, so naming it is the claim.
TEST_F(OwnDataTest, AnotherUsersTextIsBoundOnlyWithProofOfItsContent) {
    const std::string txt = "00112233445566778899aabbccddeeff.txt";
    const std::string text = "alice's text";
    server->storeObject(txt, text);
    holdObject(alice, txt, text);
    const standin::SeededUser carol = server->createUser("13800000003", "secret-c");
    // Carol has a book of that name from the start, which by itself must not open the stored text
    // to her.
    const std::int64_t carols = book(carol, txt);

    const Answer byName = exists(carol, txt);
    // The check answers normally and reports the object as not found, so the answer does not hint
    // that a text is there.
    EXPECT_EQ(byName.code(), 900);
    EXPECT_FALSE(found(byName));
    EXPECT_FALSE(cJSON_IsObject(standin::JsonDocument::member(byName.data(), "fileVo"))) << "no size or hash told";
    // A wrong MD5 gets the same answer as none.
    EXPECT_FALSE(found(exists(carol, txt, standin::crypto::md5Hex("another text"))));
    EXPECT_EQ(confirm(carol, carols, txt, text, std::nullopt).code(), 914);
    // Name and size are right here, so the MD5 is what decides.
    EXPECT_EQ(confirm(carol, carols, txt, text, standin::crypto::md5Hex("another text")).code(), 914);
    // The same download is tried before and after the confirmation, and goes from 403 to 200.
    const auto response = [&] {
        return client().Get(("/resource/" + txt).c_str(), httplib::Headers{{"token", carol.token}})->status;
    };
    EXPECT_EQ(response(), 403);

    // Her own copy's MD5 is the proof.
    EXPECT_TRUE(found(exists(carol, txt, standin::crypto::md5Hex(text))));
    // With no hash argument, confirm() sends the MD5 of the text it is given.
    EXPECT_EQ(confirm(carol, carols, txt, text).code(), 900);
    EXPECT_EQ(response(), 200);

    const std::string epub = "a shared book";
    const std::string name = standin::crypto::md5Hex(epub) + ".epub";
    server->storeObject(name, epub);
    EXPECT_TRUE(found(exists(carol, name)));
    // No fileHash is sent: for an epub the name already is the MD5 of the content.
    EXPECT_EQ(confirm(carol, book(carol, name), name, epub, std::nullopt).code(), 900);
}

TEST_F(OwnDataTest, FeedbackInAUsersNameNeedsThatUsersToken) {
    const std::string named = R"({"phone":"qq 1","problemDesc":"字体太小","uid":")" + std::to_string(alice.uid) + "\"}";
    // The request names alice, so it needs a token, and it has to be hers. Without a uid the last
    // request passes with no token at all.
    EXPECT_EQ(api("/api/feedback/v1/add", named).code(), 905);
    EXPECT_EQ(api("/api/feedback/v1/add", named, bob.token).code(), 403);
    EXPECT_EQ(api("/api/feedback/v1/add", named, alice.token).code(), 900);
    EXPECT_EQ(api("/api/feedback/v1/add", R"({"phone":"qq 1","problemDesc":"字体太小"})").code(), 900) << "a guest";
}

// A file that can't be opened reads as an empty string, so a search in it finds nothing.
std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the permission bits alone, without the file type. A missing file gives -1, which can't
// equal an expected mode.
int modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

// The log takes the codes where it is asked to (the program always asks), the
// test endpoint answers them only where a test asks for it: each on its own.
TEST_F(OwnDataTest, CheckCodesGoToTheLogOrTheTestEndpointOnlyWhereAskedAndTheServersFilesAreItsOwnersAlone) {
    // Two requests: the temporary token from the first is what authorises the message in the
    // second.
    const auto sendSms = [&](const std::string& phone) {
        const Answer temp = api("/api/token/v1/temp", R"({"data":"123"})");
        return api("/api/sms/v1/sendrigstersms", R"({"countryCode":"0086","phone":")" + phone + "\"}",
                   cJSON_IsString(temp.data()) ? temp.data()->valuestring : "");
    };
    // Each switch is turned on alone, which would reveal one that also turned on the other. Each
    // case has its own phone, so a log line left by an earlier case can't match a later one.
    const struct {
        bool logged;
        bool testEndpoint;
        const char* phone;
    } cases[] = {
        {false, false, "13900000001"},
        {true, false, "13900000002"},
        {false, true, "13900000003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        options.logCheckCodes = c.logged;
        options.testEndpoints = c.testEndpoint;
        // The options are set before the restart, so that the server which comes up runs with
        // them.
        restart();
        ASSERT_EQ(sendSms(c.phone).code(), 900);
        const std::string code = server->smsCode(c.phone).value_or("");
        // Needed for the searches below: an empty code would be found in any text.
        ASSERT_FALSE(code.empty());
        const bool inLog =
            contentOf(options.dataDir + "/standin.log").find(c.phone + (": " + code)) != std::string::npos;
        EXPECT_EQ(inLog, c.logged);
        const Answer asked = get(std::string("/test/sms?phone=") + c.phone);
        EXPECT_EQ(asked.status, c.testEndpoint ? 200 : 404);
        // The body is checked as well as the status, since an error page could still repeat the
        // code.
        EXPECT_EQ(asked.body.find(code) != std::string::npos, c.testEndpoint);
    }

    // Checked while the server is running, because SQLite normally removes the -wal file when the
    // last connection closes.
    for (const char* file : {"standin.log", "standin.sqlite", "standin.sqlite-wal", standin::KitKeys::FileName})
        EXPECT_EQ(modeOf(options.dataDir + "/" + file), 0600) << file;
    // Files an earlier version left open to others are narrowed at the start.
    ::chmod((options.dataDir + "/standin.log").c_str(), 0644);
    ::chmod((options.dataDir + "/standin.sqlite").c_str(), 0644);
    restart();
    // The mode was widened to 0644 while the file already existed, so setting it when a file is
    // created would not be enough.
    EXPECT_EQ(modeOf(options.dataDir + "/standin.log"), 0600);
    EXPECT_EQ(modeOf(options.dataDir + "/standin.sqlite"), 0600);
}

TEST_F(OwnDataTest, TheKitKeysAreMadeOnceIntoTheDataFolder) {
    // A copy, not a reference, because it is compared with the keys after the restart.
    const standin::KitKeys first = server->kitKeys();
    EXPECT_EQ(first.accessKey.size(), 40u);
    EXPECT_EQ(first.secretKey.size(), 40u);
    EXPECT_NE(first.accessKey, first.secretKey);
    EXPECT_FALSE(first.bucket.empty());
    EXPECT_EQ(server->kitKeyFile(), options.dataDir + "/" + standin::KitKeys::FileName);
    const std::string text = contentOf(server->kitKeyFile());
    // The line break in the search makes the key end there, so a longer value would not match.
    EXPECT_NE(text.find("CloudSecretKey=" + first.secretKey + "\n"), std::string::npos);
    restart();
    EXPECT_EQ(server->kitKeys().secretKey, first.secretKey) << "kept across restarts";
    EXPECT_EQ(server->kitKeys().bucket, first.bucket);

    // Another server's folder gets keys of its own.
    TempDir elsewhere;
    // Same options but for the folder, so a different key can only come from the folder. The
    // temporary folder is declared before the second server and is therefore destroyed after it.
    standin::StandInServer::Options other = options;
    other.dataDir = elsewhere.path() + "/data";
    standin::StandInServer second(other);
    EXPECT_NE(second.kitKeys().secretKey, first.secretKey);
}

}  // namespace
