#include "app/foundation/http/AbstractService.h"
#include "app/foundation/http/FailureCode.h"
#include "app/foundation/http/JsonListReceiver.h"
#include "app/foundation/http/JsonListResultListener.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/TransferLimits.h"

#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/http/LoopbackServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// The elements a list listener handed over, kept beyond the request.
struct Received : JsonListReceiver {
    std::mutex mutex;
    QJsonArray elements;
    void onListElement(const QJsonValue& element) override {
        std::lock_guard<std::mutex> lock(mutex);
        elements.append(element);
    }
    QJsonArray all() {
        std::lock_guard<std::mutex> lock(mutex);
        return elements;
    }
};

// Feeds a reply to a list listener in chunks of the given size, as the
// transport does, and returns what the business listener saw.
std::shared_ptr<Outcome> feed(const QByteArray& reply, int chunk, Received* received) {
    auto outcome = std::make_shared<Outcome>();
    {
        JsonListResultListener listener(new RecordingBusinessListener(outcome), received);
        EXPECT_TRUE(listener.readsBodyInChunks());
        for (int at = 0; at < reply.size(); at += chunk) listener.onBodyChunk(reply.mid(at, chunk));
        listener.onSuccess(QByteArray());
    }
    return outcome;
}

// Every element and the envelope come out alike however the reply is cut:
// in single bytes (inside strings, escapes, keys and numbers), in odd chunks
// and whole.
TEST(JsonListResultListener, ListElementsAndEnvelopeWhereverTheChunksEnd) {
    const QByteArray reply = R"( {"statusCode":900, "msg":"ok \"[\" }" , "data" : [ {"a":1,"s":"x]},\"{"} ,)"
                             R"( 3 , -4.5e2,"t\\\"",[1,[2]],null,true , {"nested":{"data":[9]}} ] ,"timestamp":5} )";
    const QJsonArray expected = QJsonDocument::fromJson(reply).object().value("data").toArray();
    ASSERT_EQ(expected.size(), 8);
    for (const int chunk : {1, 2, 3, 7, 64, int(reply.size())}) {
        SCOPED_TRACE(chunk);
        Received received;
        const auto outcome = feed(reply, chunk, &received);
        EXPECT_EQ(received.all(), expected);
        ASSERT_EQ(outcome->successes, 1);
        const QJsonObject envelope = QJsonDocument::fromJson(outcome->body).object();
        EXPECT_EQ(envelope.value("data").toArray(), QJsonArray());
        EXPECT_EQ(envelope.value("msg").toString(), QStringLiteral("ok \"[\" }"));
        EXPECT_EQ(envelope.value("timestamp").toInt(), 5);
    }
}

// A reply that is not JSON is the data format error a whole reply would give,
// whatever elements came before the fault; the server's own verdict holds
// over a well-formed list; a "data" that is no list stays in the envelope.
TEST(JsonListResultListener, RepliesThatAreNoListJudgeAsAWholeReplyWould) {
    struct Case {
        const char* name;
        QByteArray reply;
        int code;  // 0: success
    };
    const int dataFormat = codeOf(FailureCode::DataFormat);
    const Case cases[] = {
        {"cut inside the list", R"({"statusCode":900,"data":[{"a":1},{"b")", dataFormat},
        {"cut after the list", R"({"statusCode":900,"data":[{"a":1}])", dataFormat},
        {"two commas", R"({"statusCode":900,"data":[{"a":1},,{"b":2}]})", dataFormat},
        {"trailing comma", R"({"statusCode":900,"data":[1,]})", dataFormat},
        {"no comma", R"({"statusCode":900,"data":[1 2]})", dataFormat},
        {"broken element", R"({"statusCode":900,"data":[{"a":}]})", dataFormat},
        {"element repeats a key", R"({"statusCode":900,"data":[{"a":1,"a":2}]})", dataFormat},
        {"two lists", R"({"statusCode":900,"data":[1],"data":[2]})", dataFormat},
        {"an HTML page", "<html><body>[1,2]</body></html>", dataFormat},
        {"the server refuses", R"({"data":[{"a":1}],"statusCode":905,"msg":"请重新登录"})", 905},
        {"an object as data", R"({"statusCode":900,"data":{"bookId":4}})", 0},
        {"an escaped key", R"({"statusCode":900,"\u0064ata":[{"a":1}]})", 0},
        {"a list at the top", R"([{"data":[1]}])", codeOf(FailureCode::Unspecified)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Received received;
        const auto outcome = feed(c.reply, 5, &received);
        if (c.code != 0) {
            EXPECT_EQ(outcome->failures, 1);
            EXPECT_EQ(outcome->code, c.code);
            if (c.code == 905) {
                EXPECT_EQ(outcome->message, QStringLiteral("请重新登录"));
            }
            continue;
        }
        ASSERT_EQ(outcome->successes, 1);
        const QJsonObject envelope = QJsonDocument::fromJson(outcome->body).object();
        if (QByteArray(c.name) == "an object as data") {
            EXPECT_EQ(envelope.value("data").toObject().value("bookId").toInt(), 4);
            EXPECT_TRUE(received.all().isEmpty());
        } else {
            EXPECT_EQ(received.all(), QJsonArray({QJsonObject{{"a", 1}}}));
        }
    }
}

// A client written the way the application's clients are, for a list endpoint.
class ListClient : public AbstractService {
public:
    void list(const QString& path, AbstractBusinessResultListener* listener, JsonListReceiver* receiver) {
        auto* parameters = new JsonSections();
        parameters->insert("commonData", makeCommonParam());
        startList(baseUrl + path, parameters, new Fields(), listener, receiver);
    }
};

class ListReplies : public ::testing::Test {
protected:
    LoopbackServer server;

    void SetUp() override {
        configureNetwork(QString::fromStdString(server.url("")), {}, NetworkSettings::DefaultTimeoutSeconds);
        // Small caps, so that a list of a few hundred KiB is beyond the API's.
        configureReplyLimits(16, 1);
    }
    void TearDown() override {
        configureReplyLimits(0, 0);
        configureNetwork({}, {}, 0);
    }

    static std::string listOf(int count, int padding) {
        std::string data = "[";
        for (int i = 0; i < count; ++i)
            data += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"pad":")" +
                    std::string(padding, 'p') + "\"}";
        return R"({"statusCode":900,"msg":"","data":)" + data + "]}";
    }

    std::shared_ptr<Outcome> call(Received* received) {
        auto outcome = std::make_shared<Outcome>();
        ListClient().list("/api/list", new RecordingBusinessListener(outcome), received);
        EXPECT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        EXPECT_EQ(outcome->reportsBeforeDestruction, 1);
        return outcome;
    }
};

TEST_F(ListReplies, AListBeyondTheApiCapArrivesElementByElement) {
    EXPECT_EQ(TransferLimits::apiList().maxBodyBytes, 1024 * 1024);
    server.script("/api/list", {200, listOf(2000, 100)});
    Received received;
    const auto outcome = call(&received);
    ASSERT_EQ(outcome->successes, 1) << outcome->message.toStdString();
    const QJsonArray elements = received.all();
    ASSERT_EQ(elements.size(), 2000);
    for (int i = 0; i < elements.size(); ++i) ASSERT_EQ(elements.at(i).toObject().value("id").toInt(), i);
    EXPECT_EQ(QJsonDocument::fromJson(outcome->body).object().value("data").toArray(), QJsonArray());
}

// Bounded still: a list beyond its own cap fails as any reply beyond its cap,
// and an error status keeps the server's message.
TEST_F(ListReplies, AListBeyondTheListCapFailsAndAnErrorStatusKeepsItsMessage) {
    server.script("/api/list", {200, listOf(6000, 200)});
    Received received;
    auto outcome = call(&received);
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->code, codeOf(FailureCode::Transport));
    EXPECT_EQ(outcome->message, QStringLiteral("UnknownContentError  "));

    server.script("/api/list", {500, R"({"statusCode":500,"msg":"服务器忙","data":[1,2]})"});
    Received none;
    outcome = call(&none);
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->message, QStringLiteral("服务器忙"));
    EXPECT_TRUE(none.all().isEmpty());
}

// A book of the book-list sync as the server writes it, with a title of 40
// and an author of 8 Chinese characters written as escapes, the longest form
// of the text.
std::string syncedBook(int bookId) {
    std::string title;
    for (int i = 0; i < 40; ++i) title += "\\u4e66";
    std::string author;
    for (int i = 0; i < 8; ++i) author += "\\u4f5c";
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    return R"({"bookId":)" + std::to_string(bookId) + R"(,"categoryId":1000001,"bookName":")" + title +
           R"(","author":")" + author + R"(","fileType":5,"bookPath":"reader/bp//)" + md5 +
           R"(.epub","md5FileName":")" + md5 + R"(","source":"","isUpload":1,"isDel":false,"updateDate":1765800000000})";
}

// The book-list sync's reply of that many such books.
std::string syncReply(int books) {
    std::string reply = R"({"statusCode":900,"msg":"","data":[)";
    for (int id = 1; id <= books; ++id) reply += (id > 1 ? "," : "") + syncedBook(1000000 + id);
    return reply + "]}";
}

// With the settings unset, the first sync of a library of 100,000 such books
// fits the list's cap, and would not fit the cap of other replies.
TEST(ListLimits, TheFirstSyncOfAHundredThousandBooksWithLongNamesFitsTheUnsetListCap) {
    configureReplyLimits(0, 0);
    const std::string thousand = syncReply(1000);
    ASSERT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(thousand)).object().value("data").toArray().size(), 1000);
    // A hundred times the reply of a thousand books: its envelope counted a hundred times over.
    const qint64 hundredThousand = 100 * qint64(thousand.size());
    EXPECT_LE(hundredThousand, TransferLimits::apiList().maxBodyBytes);
    EXPECT_GT(hundredThousand, TransferLimits::api().maxBodyBytes);
    // A reply that size may need on a slow line the time a download has.
    EXPECT_EQ(TransferLimits::apiList().deadlineMs, TransferLimits::download().deadlineMs);
}

}  // namespace
