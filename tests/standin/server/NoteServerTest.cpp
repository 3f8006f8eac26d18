/*
 * Exercises the routes a reader's notes use: pushing and fetching marks, translation, and the form
 * encoding of the requests. A push sends a JSON array inside a form field and gets the stored
 * marks back with their ids and update times; a fetch takes such a time and returns what changed
 * after it, deletions included. NoteServerTest wraps these two requests for one user and one book,
 * so tests chain them by passing the update time of one answer into the next fetch. Another
 * fixture writes the form body by hand to check its exact encoding.
 */
#include "tests/standin/StandInClient.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Everything here concerns book "12" of one user. Since the marks are kept between requests, later
// pushes in a test meet the ones made earlier.
class NoteServerTest : public StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        user = server->createUser("13800000001", "secret");
    }

    // With the user's own token unless told another (empty: none).
    Answer fetch(std::int64_t after, std::optional<std::string> token = std::nullopt) {
        // Leaving the token out sends the user's own; an empty string is passed on as it is, which
        // differs from leaving it out.
        auto fields = noteFields(user.uid, "12", token.value_or(user.token));
        fields["lastUpdateTimes"] = std::to_string(after);
        return form("/note/reader/bookmark/fetch_new.shtml", fields);
    }
    Answer push(const std::string& marks, std::optional<std::string> token = std::nullopt) {
        auto fields = noteFields(user.uid, "12", token.value_or(user.token));
        fields["marks"] = marks;
        return form("/note/reader/bookmark/pushMark_new.shtml", fields);
    }
    // Reads the code from the root of the answer, with -1 when there is none. The note routes
    // report success as 200, where the library API uses 900.
    static int code(const Answer& a) { return static_cast<int>(standin::JsonDocument::integer(a.root(), "code").value_or(-1)); }
    static std::vector<const cJSON*> marks(const Answer& a) { return items(a); }
    // The fallback is -99 because -1 is the id that pushes use for a new mark.
    static std::int64_t number(const cJSON* mark, const char* name) {
        return standin::JsonDocument::integer(mark, name).value_or(-99);
    }

    standin::SeededUser user;
};

// The client's own upload text: blanks around the colons, one after some commas.
const char* const kUpload =
    R"([{"id" : -1,"content" : "床前\"明月\"光","extension" : "a\\b\nc","startNumber" : 100000000000,"endNumber" : 100000000005,"type" : 3,"dataType" : 1,"color" : "", "background" : "#458B00", "ext1" : "11","ext2" : "22","ext3" : "33","deleted" : 0},)"
    R"({"id" : -1,"content" : "疑是","extension" : "","startNumber" : 200000000000,"endNumber" : 200000000002,"type" : 1,"dataType" : 1,"color" : "", "background" : "", "ext1" : "11","ext2" : "22","ext3" : "33","deleted" : 0}])";

TEST_F(NoteServerTest, PushAssignsIdsAndFetchReturnsChangesWithDeletions) {
    EXPECT_TRUE(marks(fetch(0)).empty());
    const Answer pushed = push(kUpload);
    ASSERT_EQ(code(pushed), 200) << pushed.body;
    const auto stored = marks(pushed);
    ASSERT_EQ(stored.size(), 2u);
    // Both marks were pushed with id -1; the server numbers them in the order of the array.
    EXPECT_EQ(number(stored[0], "id"), 1);
    EXPECT_EQ(number(stored[1], "id"), 2);
    EXPECT_EQ(standin::JsonDocument::text(stored[0], "content"), "床前\"明月\"光");
    // The escaped quotes, backslash and line break must come back as the same characters, not
    // doubled or dropped.
    EXPECT_EQ(standin::JsonDocument::text(stored[0], "extension"), "a\\b\nc");
    EXPECT_EQ(standin::JsonDocument::text(stored[0], "userID"), std::to_string(user.uid));
    EXPECT_EQ(standin::JsonDocument::text(stored[0], "bookID"), "12");
    EXPECT_EQ(number(stored[0], "startNumber"), 100000000000);
    // Two marks of one push must not share an update time. If they did, a fetch after the first
    // one's time would miss the second.
    EXPECT_LT(number(stored[0], "updateTime"), number(stored[1], "updateTime"));
    const std::int64_t seen = number(stored[1], "updateTime");

    // The same start again (a new note text) updates mark 1; a deletion stays as a tombstone.
    const Answer again = push(R"([{"id" : -1,"content" : "床前","extension" : "新","startNumber" : 100000000000,"endNumber" : 100000000005,"type" : 5,"dataType" : 1,"color" : "", "background" : "", "ext1" : "11","ext2" : "22","ext3" : "33","deleted" : 0},)"
                              R"({"id" : 2,"content" : "疑是","extension" : "","startNumber" : 200000000000,"endNumber" : 200000000002,"type" : 1,"dataType" : 1,"color" : "", "background" : "", "ext1" : "11","ext2" : "22","ext3" : "33","deleted" : 1}])");
    ASSERT_EQ(code(again), 200);
    const Answer fetched = fetch(seen);
    const auto changed = marks(fetched);
    // Mark 1 was matched by its start and keeps its id, mark 2 was named by its id. Both were
    // stamped after seen, so both are listed, the deleted one with its flag set.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(number(changed[0], "id"), 1);
    EXPECT_EQ(standin::JsonDocument::text(changed[0], "extension"), "新");
    EXPECT_EQ(number(changed[1], "id"), 2);
    EXPECT_EQ(number(changed[1], "deleted"), 1);
    EXPECT_TRUE(marks(fetch(number(changed[1], "updateTime"))).empty());
    // An empty array is a valid push, not a bad request.
    EXPECT_EQ(code(push("[]")), 200);
}

// One live mark a start: a pushed mark known by its id changes that mark; one
// matched by its start alone is another device's, and of the other kind
// (bookmark against text mark) it neither takes a text mark's place nor
// deletes the other's mark. The answer shows what holds the start.
TEST_F(NoteServerTest, AMarkMatchedByItsStartAloneNeverTakesATextMarksPlace) {
    constexpr int bookmark = 1, note = 5;
    // Writes one mark as JSON. The text goes in without escaping, so the texts used here must not
    // contain quotes or backslashes.
    const auto mark = [](std::int64_t id, std::int64_t start, int type, const std::string& text, int deleted) {
        return R"({"id" : )" + std::to_string(id) + R"(,"content" : "c","extension" : ")" + text +
               R"(","startNumber" : )" + std::to_string(start) + R"(,"endNumber" : )" + std::to_string(start + 5) +
               R"(,"type" : )" + std::to_string(type) + R"(,"dataType" : 1,"color" : "", "background" : "", "deleted" : )" +
               std::to_string(deleted) + "}";
    };
    // held describes the mark pushed first, pushed the second one at the same start, and kept what
    // a fetch must show afterwards. pushedWithTheHeldId decides whether the second push names the
    // first mark's id or sends -1 and is matched by its start.
    struct Case {
        const char* name;
        int heldType;
        int heldDeleted;
        int pushedType;
        bool pushedWithTheHeldId;
        int pushedDeleted;
        int keptType;
        int keptDeleted;
    } cases[] = {
        {"another device's bookmark leaves a note", note, 0, bookmark, false, 0, note, 0},
        {"the note's own device makes it a bookmark", note, 0, bookmark, true, 0, bookmark, 0},
        {"another device's deleted bookmark leaves a note", note, 0, bookmark, false, 1, note, 0},
        {"another device's note takes a bookmark's start", bookmark, 0, note, false, 0, note, 0},
        {"another device's deleted note leaves a bookmark", bookmark, 0, note, false, 1, bookmark, 0},
        {"a bookmark takes the start of a deleted note", note, 1, bookmark, false, 0, bookmark, 0},
    };
    std::int64_t start = 100000000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server and user, so each takes a start of its own: 200000000000 for
        // the first, 300000000000 for the second. With a shared start, a case would meet the mark
        // left by the one before.
        start += 100000000000;
        const std::string heldText = c.heldType == note ? "by the mill" : "1";
        const Answer made = push("[" + mark(-1, start, c.heldType, heldText, c.heldDeleted) + "]");
        ASSERT_EQ(marks(made).size(), 1u);
        const std::int64_t id = number(marks(made)[0], "id");
        const std::string pushedText = c.pushedType == note ? "by the water" : "1";
        const Answer answer =
            push("[" + mark(c.pushedWithTheHeldId ? id : -1, start, c.pushedType, pushedText, c.pushedDeleted) + "]");
        ASSERT_EQ(code(answer), 200);
        const auto answered = marks(answer);
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(number(answered[0], "type"), c.keptType) << "the answer shows what holds the start";

        int live = 0;
        const Answer all = fetch(0);
        for (const cJSON* held : marks(all)) {
            // The fetch from 0 also returns the marks of earlier cases, which are skipped here.
            if (number(held, "startNumber") != start) continue;
            EXPECT_EQ(number(held, "id"), id) << "one mark a start";
            EXPECT_EQ(number(held, "type"), c.keptType);
            EXPECT_EQ(number(held, "deleted"), c.keptDeleted);
            // Tells which text must have survived. In the first case the held note stays, so "by
            // the mill" is expected; in the last the held note was deleted and a bookmark took its
            // start, so the pushed "1" is.
            const bool heldKept = c.keptType == c.heldType && !c.heldDeleted;
            EXPECT_EQ(standin::JsonDocument::text(held, "extension"), heldKept ? heldText : pushedText);
            ++live;
        }
        EXPECT_EQ(live, 1);
    }
}

TEST_F(NoteServerTest, RefusesUnknownAppsUsersTokensAndBadMarks) {
    const standin::SeededUser other = server->createUser("13800000002", "secret");
    // Each request starts from complete fields and has one of them spoiled, so the code can be put
    // down to that field.
    auto wrongKey = noteFields(user.uid, "12", user.token);
    wrongKey["appKey"] = "guess";
    wrongKey["lastUpdateTimes"] = "0";
    EXPECT_EQ(code(form("/note/reader/bookmark/fetch_new.shtml", wrongKey)), 401);
    auto stranger = noteFields(999, "12", user.token);
    stranger["lastUpdateTimes"] = "0";
    EXPECT_EQ(code(form("/note/reader/bookmark/fetch_new.shtml", stranger)), 403);
    // The same fetch with a good token succeeds, so the 905 that follows comes from the token
    // alone.
    EXPECT_EQ(code(fetch(0, user.token)), 200);
    EXPECT_EQ(code(fetch(0, "0000")), 905);
    // The token may also come as a header, as the API's does.
    auto headerOnly = noteFields(user.uid, "12");
    headerOnly["lastUpdateTimes"] = "0";
    EXPECT_EQ(code(form("/note/reader/bookmark/fetch_new.shtml", headerOnly, user.token)), 200);

    // In turn: no JSON, an object in place of the array, a start that is text, a type that is
    // text, and a content that is a number. None of them may be converted quietly.
    for (const char* bad : {"not json", "{}", R"([{"startNumber":"x","endNumber":1,"type":1}])",
                            R"([{"startNumber":1,"endNumber":1,"type":"3"}])", R"([{"startNumber":1,"endNumber":1,"type":1,"content":7}])"})
        EXPECT_EQ(code(push(bad)), 400) << bad;
    EXPECT_EQ(code(form("/note/reader/bookmark/other.shtml", noteFields(user.uid, "12"))), 404);
}

TEST_F(NoteServerTest, TranslationSignsAndTheGlossary) {
    // The sign is the MD5 of app id, text, salt and key joined in that order. It covers the text
    // before the form encoding is applied.
    const auto translate = [&](const std::string& q, const std::string& key) {
        const std::string salt = "4711";
        return form("/translate/api/trans/vip/translate",
                    {{"appid", options.translateAppId}, {"from", "auto"}, {"q", q}, {"salt", salt},
                     {"sign", standin::crypto::md5Hex(options.translateAppId + q + salt + key)}, {"to", "zh"}});
    };
    const auto dst = [](const Answer& a) {
        const cJSON* first = cJSON_GetArrayItem(standin::JsonDocument::member(a.root(), "trans_result"), 0);
        return standin::JsonDocument::text(first, "dst").value_or("<none>");
    };
    EXPECT_EQ(dst(translate("Hello, world!", options.translateKey)), "你好, 世界!");
    EXPECT_EQ(dst(translate("unknown words", options.translateKey)), "unknown words");
    server->addGlossaryEntry("Unknown", "未知");
    // The entry was added as "Unknown" and still matches "unknown", so case does not count. The
    // word without an entry stays as it was.
    EXPECT_EQ(dst(translate("unknown words", options.translateKey)), "未知 words");

    const Answer badSign = translate("hello", "wrong key");
    EXPECT_EQ(standin::JsonDocument::member(badSign.root(), "trans_result"), nullptr);
    EXPECT_EQ(standin::JsonDocument::text(badSign.root(), "error_code"), "54001");
    // The sign is correct here, so the error is due to the empty text.
    const Answer empty = translate("", options.translateKey);
    EXPECT_EQ(standin::JsonDocument::member(empty.root(), "trans_result"), nullptr);
    EXPECT_TRUE(standin::JsonDocument::text(empty.root(), "error_code").has_value());
}

}  // namespace

namespace {

class ClientFormTest : public StandInTest {};

// The body as the application writes it: keys in order, values percent-encoded
// (blank as %20), and a "&" after every field, the last one included.
TEST_F(ClientFormTest, TheApplicationsFormBodyIsRead) {
    const standin::SeededUser user = server->createUser("13800000001", "secret");
    const auto encode = [](const std::string& text) {
        std::string out;
        // The unsigned type matters: bytes of UTF-8 text may be negative as plain char, which
        // std::isalnum does not accept.
        for (const unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                // Room for "%", two digits and the terminating zero; "&" becomes %26 and a blank
                // %20.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
        return out;
    };
    std::string body;
    auto fields = noteFields(user.uid, "12", user.token);
    fields["marks"] = R"([{"id" : -1,"content" : "a b&c=d","extension" : "","startNumber" : 5,"endNumber" : 9,"type" : 3,"dataType" : 1,"color" : "", "background" : "", "ext1" : "11","ext2" : "22","ext3" : "33","deleted" : 0}])";
    for (const auto& field : fields) body += field.first + "=" + encode(field.second) + "&";
    // Posted as a ready string with its content type, so that the body arrives exactly as written
    // above.
    const Answer a = answer(client().Post("/note/reader/bookmark/pushMark_new.shtml", body,
                                          "application/x-www-form-urlencoded"));
    ASSERT_EQ(standin::JsonDocument::integer(a.root(), "code"), 200) << a.body;
    // The "&" and "=" belong to the value. Decoding before splitting into fields would have cut
    // the JSON apart at the "&".
    EXPECT_EQ(standin::JsonDocument::text(cJSON_GetArrayItem(a.data(), 0), "content"), "a b&c=d");
}

}  // namespace
