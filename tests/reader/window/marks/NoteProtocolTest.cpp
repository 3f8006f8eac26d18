// The note server's wire: the mark objects both ways, the form of the two
// requests and the reply envelope, against the stand-in.
#include "tests/reader/window/marks/NotesFixture.h"

#include "reader/window/marks/AbstractReaderService.h"
#include "reader/window/marks/SharedStressStore.h"
#include "reader/window/marks/StressBatchSaveService.h"
#include "reader/window/marks/StressJsonHeler.h"
#include "reader/window/marks/StressLoadService.h"

#include <QUrlQuery>

namespace {

// The written text is compared character for character, spaces included, so any change of member
// order or layout in makeStressJson() fails here. The second half parses a batch and reads a mark
// back through makeStress(), which ties the writer's escaping to the reader.
TEST(StressJson, UploadTextIsExactAndEveryTextComesBackUnchanged)
{
    Stress mark;
    // Both numbers are beyond 32 bits, so a narrowing anywhere on the way out or back would change
    // them.
    mark.setTextStart(100000000000LL);
    mark.setTextEnd(100000000005LL);
    mark.stressType = 3;
    mark.background = "1";
    // Quotes, a backslash and two characters given as UTF-8 bytes: the first two must be escaped
    // in the JSON, while the Chinese text goes out as it is.
    mark.content = "say \"hi\"\\ \xe4\xbd\xa0\xe5\xa5\xbd";
    mark.commentcontent = "line one\nline two\t\x01";
    // The id of -1, the dataType of 1, the empty colour and the deleted flag of 0 were not set
    // above: they are what a new record holds. The background goes out as text although it looks
    // like a number.
    EXPECT_EQ(QStringLiteral("{\"id\" : -1,\"content\" : \"say \\\"hi\\\"\\\\ 你好\",\"extension\" : "
                             "\"line one\\nline two\\t\\u0001\",\"startNumber\" : 100000000000,\"endNumber\" : "
                             "100000000005,\"type\" : 3,\"dataType\" : 1,\"color\" : \"\", \"background\" : \"1\", "
                             "\"ext1\" : \"11\",\"ext2\" : \"22\",\"ext3\" : \"33\",\"deleted\" : 0}"),
              StressJsonHeler::makeStressJson(mark));

    std::vector<std::unique_ptr<Stress>> marks;
    EXPECT_EQ(QStringLiteral("[]"), StressJsonHeler::makeStressBatchJson(marks));
    // Two marks are needed to bring the separator into the text; element 1 is then read back, the
    // one that follows it.
    marks.push_back(std::make_unique<Stress>(mark));
    marks.push_back(std::make_unique<Stress>(mark));
    const QJsonDocument parsed = QJsonDocument::fromJson(StressJsonHeler::makeStressBatchJson(marks).toUtf8());
    ASSERT_TRUE(parsed.isArray());
    ASSERT_EQ(2, parsed.array().size());
    const std::unique_ptr<Stress> back = StressJsonHeler::makeStress(parsed.array().at(1).toObject());
    EXPECT_EQ(mark.content, back->content);
    EXPECT_EQ(mark.commentcontent, back->commentcontent);
    EXPECT_EQ(mark.getNumber(), back->getNumber());
    EXPECT_EQ(mark.textEnd->getCurrentNumber(), back->textEnd->getCurrentNumber());
}

TEST(StressJson, MarkObjectsReadByTheirRules)
{
    // One JSON object and what makeStress() must read from it: times comes from "updateTime",
    // start from "startNumber" and note from "extension".
    struct Case {
        const char* json;
        qint64 id;
        int type;
        int dataType;
        qint64 start;
        qint64 times;
        std::string note;
    } cases[] = {
        {R"({"id":7,"type":3,"dataType":2,"startNumber":100000000005,"updateTime":9,"extension":"n"})", 7, 3, 2,
         100000000005LL, 9, "n"},
        // 64-bit members may come as decimal text.
        {R"({"id":"8","type":5,"startNumber":"200000000001","updateTime":"12"})", 8, 5, 0, 200000000001LL, 12, ""},
        // Null keeps the record's default; missing reads as 0 or "".
        {R"({"id":null,"type":null,"dataType":null,"extension":null})", -1, -1, 1, 0, 0, ""},
        {R"({})", 0, 0, 0, 0, 0, ""},
        // The small numbers must be numbers, the texts strings.
        {R"({"type":"3","dataType":true,"extension":5})", 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Text that does not parse gives an empty object, so a typing slip in a row would read
        // like the {} row: zeros and an empty note.
        const std::unique_ptr<Stress> mark =
            StressJsonHeler::makeStress(QJsonDocument::fromJson(QByteArray(c.json)).object());
        EXPECT_EQ(c.id, mark->stressId);
        EXPECT_EQ(c.type, mark->stressType);
        EXPECT_EQ(c.dataType, mark->dataType);
        EXPECT_EQ(c.start, mark->getNumber());
        EXPECT_EQ(c.times, mark->times);
        EXPECT_EQ(c.note, mark->commentcontent);
    }
}

TEST(NoteRequests, CommonParametersAndTheirFormOrder)
{
    // The app id and key hold a space, an ampersand, an equals sign and a non-ASCII letter, the
    // characters that would break a form body if they went out unescaped.
    const SDKParaInfo parameters(QStringLiteral("7"), QStringLiteral("id & key"), QStringLiteral("k=é"));
    QMap<QString, QString> fields = AbstractReaderService::makeCommonParam(parameters);
    EXPECT_EQ(12, fields.size());
    // These two are added last but do not end up last: QMap keeps its keys sorted, so bookId comes
    // between appKey and deviceBrand. The order in the body follows from the map, not from the
    // order of insertion.
    fields.insert(QStringLiteral("bookId"), QStringLiteral("42"));
    fields.insert(QStringLiteral("lastUpdateTimes"), QStringLiteral("0"));
    const QString body = Parameter::formText(fields);
    QStringList keys;
    // The body ends with an ampersand, which would leave an empty last piece; it is skipped. What
    // stands before the first equals sign of a pair is its key. 12 common fields and the 2 added
    // ones give the 14 keys expected.
    for (const QString& pair : body.split(QLatin1Char('&'), Qt::SkipEmptyParts)) keys << pair.section('=', 0, 0);
    EXPECT_EQ(QStringList({"appID", "appKey", "bookId", "deviceBrand", "deviceID", "lastUpdateTimes", "osName",
                           "osVersion", "platform", "sdkVersion", "systemLanguage", "systemModel", "uniqueID",
                           "userId"}),
              keys);
    // Escapes are those of the UTF-8 bytes: the space becomes %20 and not a plus sign, and the one
    // letter é becomes the two escapes %C3%A9.
    EXPECT_TRUE(body.startsWith(QStringLiteral("appID=id%20%26%20key&appKey=k%3D%C3%A9&bookId=42&")));
    EXPECT_TRUE(body.endsWith(QLatin1Char('&')));
    EXPECT_TRUE(body.contains(QStringLiteral("&platform=5&sdkVersion=1.0.0&")));

    // A signed-in reader's requests also carry the sign-in token, so the
    // server answers for that reader alone; the guest has none to send.
    const QMap<QString, QString> signedIn = AbstractReaderService::makeCommonParam(
        SDKParaInfo(QStringLiteral("7"), QStringLiteral("id"), QStringLiteral("key"), QStringLiteral("t-7")));
    // The same 12 fields plus the token. With the three-argument SDKParaInfo above the token is
    // left out altogether rather than sent empty.
    EXPECT_EQ(13, signedIn.size());
    EXPECT_EQ(QStringLiteral("t-7"), signedIn.value(QStringLiteral("token")));
}

// A job's outcome as its receiver sees it.
struct Outcome {
    // Set by either signal, so a job that never answered (done false) can be told from one that
    // failed (done true, succeeded false).
    bool done = false;
    bool succeeded = false;
    // Carries a value after a successful fetch; a push and a failure leave it 0.
    long long newest = 0;
    QString message;
};

// Runs a single fetch or push job against an opened window and waits until its outcome is known
// and the window is quiet again, so a test can check rows and server log straight after the call.
class NoteJobs : public NotesFixture {
protected:
    // One fetch of the book's marks into the window's store.
    Outcome fetch(OpenedWindow& window, qint64 since = 0)
    {
        Outcome outcome;
        // Declared after outcome and so destroyed before it: the connections end with the
        // receiver, and a late signal cannot write into an outcome that is gone. As the context
        // object it also has the handlers run in the test's thread.
        QObject receiver;
        auto* job = new StressLoadService(since, kBookId, parameters(), store(window));
        // Both signals are connected before load(), or a job that answers quickly could report to
        // nobody.
        QObject::connect(job, &StressLoadService::success, &receiver, [&outcome](long long newest) {
            outcome = {true, true, newest, QString()};
        });
        QObject::connect(job, &StressLoadService::fail, &receiver,
                         [&outcome](QString message) { outcome = {true, false, 0, message}; });
        job->load();
        // An EXPECT, because ASSERT needs a function that returns nothing. If the wait runs out,
        // the caller gets an outcome with succeeded false.
        EXPECT_TRUE(waitFor([&outcome] { return outcome.done; }));
        settle(window);
        return outcome;
    }
    // Works as fetch() does, but success brings no value. When nothing is unsent it still
    // succeeds, so a test that wants a request made must store a mark first.
    Outcome push(OpenedWindow& window)
    {
        Outcome outcome;
        QObject receiver;
        auto* job = new StressBatchSaveService(kBookId, parameters(), store(window), false);
        QObject::connect(job, &StressBatchSaveService::success, &receiver,
                         [&outcome] { outcome = {true, true, 0, QString()}; });
        QObject::connect(job, &StressBatchSaveService::fail, &receiver,
                         [&outcome](QString message) { outcome = {true, false, 0, message}; });
        job->save();
        EXPECT_TRUE(waitFor([&outcome] { return outcome.done; }));
        settle(window);
        return outcome;
    }
    // Wraps the window's own store, not a copy, so what a job merges is seen by the window at
    // once. Each job gets a wrapper of its own.
    static std::shared_ptr<SharedStressStore> store(OpenedWindow& window)
    {
        return std::make_shared<SharedStressStore>(window.reader->getStressUIService()->getStore());
    }
};

TEST_F(NoteJobs, RequestsCarryTheFormAndNoSignature)
{
    auto window = open();
    // Without an unsent mark the push below would send no request at all.
    highlight(*window, 0);
    settle(*window);
    ASSERT_TRUE(push(*window).succeeded);
    const std::vector<standin::LoggedRequest> log = server->requestLog();
    ASSERT_GE(log.size(), 2u);
    // Opening the window made the first request, its fetch of the book's marks; the push came
    // last. Between them the log may hold others, hence "at least 2" above.
    const standin::LoggedRequest& first = log.front();
    EXPECT_EQ(kFetch, first.path);
    EXPECT_EQ("application/x-www-form-urlencoded", first.headers.at("content-type"));
    // Header names are looked up in lower case, as in the line before.
    EXPECT_EQ(0u, first.headers.count("sign"));
    const standin::LoggedRequest& pushed = log.back();
    EXPECT_EQ(kPush, pushed.path);
    const QUrlQuery form(QString::fromStdString(pushed.body));
    EXPECT_EQ(QStringLiteral("42"), form.queryItemValue("bookId"));
    // The marks are JSON inside a percent-escaped form value. The default decoding can leave some
    // escapes in place, so full decoding is asked for before the text is parsed.
    const QJsonArray marks =
        QJsonDocument::fromJson(form.queryItemValue("marks", QUrl::FullyDecoded).toUtf8()).array();
    ASSERT_EQ(1, marks.size());
    EXPECT_EQ(3, marks.at(0).toObject().value("type").toInt());
}

TEST_F(NoteJobs, FailuresOfTheEnvelopeAndTheDataReachTheReceiverAndChangeNothing)
{
    auto window = open();
    // Gives the pushes something to send. With no unsent mark a push would succeed without ever
    // meeting the scripted fault.
    highlight(*window, 0);
    settle(*window);
    const qint64 syncTime = window->reader->getConfigCoreService()->getStressLastUpdateTimes();
    struct Case {
        const char* name;
        standin::Fault fault;
        // The fetch and the push read the same envelope, so the first three rows expect the same
        // message from both. Each job judges the data member itself, so the last three rows
        // differ.
        QString fetchMessage;
        QString pushMessage;
    } cases[] = {
        {"server code", standin::Fault::status(500, "服务器错误"), QStringLiteral("服务器错误"),
         QStringLiteral("服务器错误")},
        {"html page", standin::Fault::nonJson(), QStringLiteral("data format error !!"),
         QStringLiteral("data format error !!")},
        {"no code", standin::Fault::body(R"({"data":[]})"), QString(), QString()},
        {"data null", standin::Fault::body(R"({"code":200,"data":null})"), QStringLiteral("没有数据1"),
         QStringLiteral(" Stress is fail, data is null !!")},
        {"data missing", standin::Fault::noData(), QStringLiteral("没有数据2"),
         QStringLiteral(" Stress is fail, data format error\u00B7")},
        {"data not an array", standin::Fault::body(R"({"code":200,"data":{"a":1}})"), QStringLiteral("没有数据2"),
         QStringLiteral(" Stress is fail, data format error\u00B7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the faults of the row before, so that this row's fault is the one that answers.
        server->clearFaults();
        server->scriptFault(kFetch, c.fault);
        server->scriptFault(kPush, c.fault);
        const Outcome fetched = fetch(*window);
        EXPECT_FALSE(fetched.succeeded);
        EXPECT_EQ(c.fetchMessage, fetched.message);
        const Outcome pushed = push(*window);
        EXPECT_FALSE(pushed.succeeded);
        EXPECT_EQ(c.pushMessage, pushed.message);
        // The mark stays unsent after each failure, which lets the next row push it again.
        EXPECT_EQ(1, unsentRows());
        EXPECT_EQ(syncTime, window->reader->getConfigCoreService()->getStressLastUpdateTimes());
    }
    // A transport failure: the request layer's message, code -1.
    server->clearFaults();
    server->scriptFault(kPush, standin::Fault::drop());
    const Outcome dropped = push(*window);
    EXPECT_FALSE(dropped.succeeded);
    // The wording comes from the layer below, so the test asks just that there is some.
    EXPECT_FALSE(dropped.message.isEmpty());
    EXPECT_EQ(1, unsentRows());

    // The same mark now gets through, and the server holds it once: none of the failed attempts
    // left a copy. The count makes a fetch request of its own, so a fault still set on that path
    // would spoil it.
    server->clearFaults();
    EXPECT_TRUE(push(*window).succeeded);
    EXPECT_EQ(0, unsentRows());
    EXPECT_EQ(1, liveServerMarks().size());
}

TEST_F(NoteJobs, AnAnswerThatTakesLongerThanTheTimeOutFailsAndALaterPushDelivers)
{
    // The time-out is written to the settings and loaded before the window opens. SetUp() had
    // chosen the same device with the default of 30 seconds; here it is 1, far below the scripted
    // delay.
    useDevice(deviceA, 1);
    auto window = open();
    highlight(*window, 0);
    settle(*window);
    server->scriptFault(kPush, standin::Fault::delay(5000, 1));
    const Outcome late = push(*window);
    EXPECT_FALSE(late.succeeded);
    EXPECT_EQ(1, unsentRows());
    // No fault is cleared in between: the delay applied to the first push and the second is
    // answered normally.
    EXPECT_TRUE(push(*window).succeeded);
    EXPECT_EQ(0, unsentRows());
}

TEST_F(NoteJobs, FetchReportsTheNewestTimeAndIgnoresMarksOfOthersAndUntypedOnes)
{
    auto window = open();
    // Marks 1 to 3 belong to this reader and book. The others each break one rule: 4 has a null
    // type, 5 another reader, 6 another book. They carry the highest times, so counting one of
    // them would show in the result. arg() fills in every %1.
    const QString fetched = QStringLiteral(R"({"code":200,"data":[
        {"id":1,"type":3,"userID":"%1","bookID":"42","startNumber":5,"endNumber":9,"updateTime":5},
        {"id":2,"type":2,"userID":"%1","bookID":"42","startNumber":15,"endNumber":19,"updateTime":9},
        {"id":3,"type":10,"userID":"%1","bookID":"42","startNumber":25,"endNumber":29,"updateTime":7},
        {"id":4,"type":null,"userID":"%1","bookID":"42","startNumber":35,"endNumber":39,"updateTime":50},
        {"id":5,"type":3,"userID":"999","bookID":"42","startNumber":45,"endNumber":49,"updateTime":60},
        {"id":6,"type":3,"userID":"%1","bookID":"43","startNumber":55,"endNumber":59,"updateTime":70}]})")
                                .arg(uid());
    server->scriptFault(kFetch, standin::Fault::body(fetched.toStdString(), 1));
    const Outcome outcome = fetch(*window);
    ASSERT_TRUE(outcome.succeeded);
    // The largest of 5, 9 and 7. It stands in the middle, so taking the first or the last accepted
    // mark would give 5 or 7.
    EXPECT_EQ(9, outcome.newest);
    QList<Stress*> stored = rows();
    EXPECT_EQ(3, stored.size());
    for (Stress* row : stored) {
        EXPECT_EQ(uid().toStdString(), row->userId);
        EXPECT_EQ("42", row->bookId);
        // Marks that came from the server are stored as already uploaded, or the next push would
        // send them back.
        EXPECT_EQ(1, row->upload);
    }
    // rows() hands over ownership of the marks in its list.
    qDeleteAll(stored);
    StressService* marks = window->reader->getStressUIService()->getStore();
    // Looked up by start number. rows() asks for this reader's rows alone, so the absence of mark
    // 5 (start 45) is checked in the window's store instead.
    EXPECT_NE(nullptr, marks->getTextStress(15));
    EXPECT_EQ(nullptr, marks->getTextStress(35));
    EXPECT_EQ(nullptr, marks->getTextStress(45));

    // An empty array: -1, nothing changes.
    server->scriptFault(kFetch, standin::Fault::body(R"({"code":200,"data":[]})", 1));
    EXPECT_EQ(-1, fetch(*window).newest);
}

TEST_F(NoteJobs, ManyUnsentMarksGoInOnePush)
{
    auto window = open();
    StressService* marks = window->reader->getStressUIService()->getStore();
    // Each note has 66 characters, so the 300 notes alone come to 19,800 before the other members
    // and the escaping are added.
    for (int i = 0; i < 300; ++i) {
        Position start(0, i, 0);
        Position end(0, i, 8);
        std::unique_ptr<Stress> mark = marks->makeStress(QStringLiteral("the willows lean"), &start, &end, "");
        mark->stressType = 3;
        mark->commentcontent = "a note long enough to make the form body grow past a few kilobytes";
        // The store gets a plain pointer, and the mark is destroyed at the end of each turn.
        ASSERT_TRUE(marks->saveStressToLocal(mark.get()));
    }
    ASSERT_TRUE(push(*window).succeeded);
    EXPECT_EQ(0, unsentRows());
    EXPECT_EQ(300, liveServerMarks().size());
}

TEST_F(NoteJobs, APushWithNothingUnsentSendsNothing)
{
    auto window = open();
    // Drops the fetch made as the window opened, so the count below covers this push alone.
    server->clearRequestLog();
    // Success must still be signalled when there is nothing to do, since the caller waits for one
    // of the two signals.
    EXPECT_TRUE(push(*window).succeeded);
    EXPECT_EQ(0, requestsTo(kPush));
}

TEST_F(NoteJobs, WithoutASecureAddressNothingIsSent)
{
    auto window = open();
    highlight(*window, 0);
    settle(*window);
    // No address, plain http to another machine, and a wrong scheme on this machine. The other
    // tests use plain http on the loopback address, so it is the pair of scheme and host that
    // decides.
    for (const char* address : {"", "http://192.0.2.1/note", "ftp://127.0.0.1/note"}) {
        SCOPED_TRACE(address);
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        settings.deleteValueByName(ReaderNetworkSettings::NoteBaseUrlKey);
        settings.setStringValueByName(ReaderNetworkSettings::NoteBaseUrlKey, QString::fromLatin1(address));
        // The new address is read from the database here, as configure() does after writing it.
        ReaderNetworkSettings::reload();
        server->clearRequestLog();
        const Outcome outcome = push(*window);
        EXPECT_FALSE(outcome.succeeded);
        // The mark is still unsent in each turn, so the failure comes from the address and not
        // from an empty push.
        EXPECT_EQ(AbstractReaderService::notSentMessage(), outcome.message);
        EXPECT_TRUE(server->requestLog().empty());
    }
}

}  // namespace
