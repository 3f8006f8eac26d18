/*
 * Feeds reply bodies and failure texts directly to the JSON reader, the repeated key check and the
 * listener adapters, with no server involved. An adapter turns what it is given into a report to a
 * RecordingBusinessListener, which writes it to a shared Outcome for the test to read. Ownership
 * differs between adapters: the JSON one deletes its business listener, while the plain text and
 * download ones leave it to the caller. The tests build their listeners on the heap or the stack
 * accordingly.
 */
#include "app/foundation/http/DownloadResultListener.h"
#include "app/foundation/http/FailureCode.h"
#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/JsonKeyCheck.h"
#include "app/foundation/http/JsonResultListener.h"
#include "app/foundation/http/JsonService.h"
#include "app/foundation/http/PlainTextResultListener.h"

#include "tests/app/foundation/http/HttpTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonService, GettersAndTheirFallbacks) {
    JsonService json;
    ASSERT_TRUE(json.parse(R"({"s":"t","i":12,"f":12.5,"w":12.0,"big":3e10,"neg":-4,"n":"900","b":true,"o":{"k":"v","i":7},"a":[1]})"));
    EXPECT_EQ(json.getString("s"), "t");
    EXPECT_EQ(json.getString("i"), "");
    EXPECT_EQ(json.getString("missing"), "");
    EXPECT_EQ(json.getInt("i"), 12);
    EXPECT_EQ(json.getInt("w"), 12);
    EXPECT_EQ(json.getInt("neg"), -4);
    // getInt has two fallbacks. A number that is not whole or does not fit an int, such as 12.5 or
    // 3e10, gives 0, while a missing key or a value of another type gives -1. So 12.0 reads as 12,
    // but the text "900" is not converted and reads as -1.
    EXPECT_EQ(json.getInt("f"), 0);
    EXPECT_EQ(json.getInt("big"), 0);
    EXPECT_EQ(json.getInt("n"), -1);
    EXPECT_EQ(json.getInt("missing"), -1);
    EXPECT_EQ(json.getInt("o"), -1);
    EXPECT_TRUE(json.getBool("b"));
    EXPECT_FALSE(json.getBool("s"));
    EXPECT_TRUE(json.isJsonObject("o"));
    EXPECT_FALSE(json.isJsonObject("a"));
    // Passing an object as the second argument makes the getters look there instead of at the top
    // level, with the same fallbacks.
    const QJsonObject inner = json.getJsonObject("o");
    EXPECT_EQ(json.getString("k", inner), "v");
    EXPECT_EQ(json.getInt("i", inner), 7);
    EXPECT_EQ(json.getInt("k", inner), -1);
    EXPECT_TRUE(json.getJsonObject("s").isEmpty());
    // getValue returns the value itself, so a caller can tell a missing key from one whose value
    // equals a getter's fallback.
    EXPECT_TRUE(json.getValue("missing").isUndefined());
    EXPECT_TRUE(json.getValue("a").isArray());
}

TEST(JsonService, NonObjectsAndBrokenTextGiveFallbacks) {
    JsonService json;
    // An array is valid JSON, so parse succeeds, and it is the lookups that find nothing.
    ASSERT_TRUE(json.parse("[1,2]"));
    EXPECT_EQ(json.getString("statusCode"), "");
    EXPECT_EQ(json.getInt("statusCode"), -1);
    EXPECT_TRUE(json.getJsonObject().isEmpty());

    // The reader is reused for each text. The third one breaks off right after naming a, and a
    // must still read as missing. A bare null counts as broken too.
    for (const QByteArray& broken : {QByteArray(), QByteArray("<html></html>"), QByteArray("{\"a\":"), QByteArray("null")}) {
        EXPECT_FALSE(json.parse(broken)) << broken.constData();
        EXPECT_EQ(json.getInt("a"), -1);
        EXPECT_EQ(json.getString("a"), "");
    }
}

TEST(JsonResultListener, ReplyEnvelopeTable) {
    // For a success only the body is compared, so code and message matter just in the failing
    // rows. Text that does not parse gives code 1. JSON without a numeric statusCode gives -1,
    // which is why [900] and the text "900" are not data format errors.
    struct Case {
        QByteArray body;
        bool success;
        int code;
        QString message;
    } cases[] = {
        {R"({"statusCode":900,"data":{}})", true, 0, {}},
        {R"({"statusCode":905,"msg":"x"})", false, 905, "x"},
        {R"({"statusCode":"900"})", false, -1, ""},
        {R"({"msg":"no code"})", false, -1, "no code"},
        {"<html><body>proxy</body></html>", false, 1, "data format error !!"},
        {"", false, 1, "data format error !!"},
        {"[900]", false, -1, ""},
    };
    for (const Case& c : cases) {
        auto outcome = std::make_shared<Outcome>();
        {
            // The inner scope ends the adapter before the checks, so that the destruction of its
            // business listener can be seen in the outcome.
            JsonResultListener listener(new RecordingBusinessListener(outcome));
            listener.onSuccess(c.body);
            // Progress is passed on even after the verdict, and must not add a second report.
            listener.onProgress(3, 9);
        }
        SCOPED_TRACE(c.body.constData());
        EXPECT_EQ(outcome->successes, c.success ? 1 : 0);
        EXPECT_EQ(outcome->failures, c.success ? 0 : 1);
        if (c.success) {
            EXPECT_EQ(outcome->body, c.body);
        } else {
            EXPECT_EQ(outcome->code, c.code);
            EXPECT_EQ(outcome->message, c.message);
        }
        EXPECT_EQ(outcome->progress, (std::vector<std::pair<qint64, qint64>>{{3, 9}}));
        // The JSON adapter owns the business listener.
        EXPECT_TRUE(outcome->destroyed);
    }
}

TEST(JsonKeyCheck, RepeatedKeysAreFoundInTheObjectThatRepeatsThem) {
    // A key counts as repeated only within one object: the same name in a nested object, in a
    // sibling or as a text value does not. Text that is not JSON gives false, so a caller cannot
    // take false to mean that the text is well formed.
    struct Case {
        QByteArray json;
        bool repeated;
    } cases[] = {
        {R"({"a":{"x":1},"a":1})", true},
        {R"({"a":1,"b":2,"a":3})", true},
        {R"({"d":{"k":1,"k":2}})", true},
        {R"([{"a":1},{"a":1,"a":2}])", true},
        {R"({"a":1,"a":2})", true},
        {R"({""":1,"\"":2,""":3})", true},
        {R"({"a":{"a":{"a":1}},"b":[{"a":1},{"a":2}]})", false},
        {R"({"a":"a","b":""a":","c":["a","a"]})", false},
        {R"({"a":1,"A":2})", false},
        {R"({"a":{},"b":{}})", false},
        {R"({"a":1,)", false},
        {"not json", false},
        {"", false},
        // Keys compare as the parser reads them: escapes undone, UTF-8 decoded.
        {R"({"a":1,"\u0061":2})", true},
        {R"({"\u00e9":1,"é":2})", true},
        {R"({"é":1,"e":2})", false},
        // A value string's own escapes are checked as a key's are.
        {R"({"a":"\x","a":1})", false},
        {R"({"a":"\u00zz","a":1})", false},
        {R"({"a":"\\","a":1})", true},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonKeyCheck::hasRepeatedKey(c.json), c.repeated) << c.json.constData();
    // An object of many keys, repeating its first one only at the end.
    QByteArray many = "{";
    // Writes k0 to k999 and leaves a trailing comma, so each check below can add its own ending.
    // Repeating k0 puts the greatest distance between the two uses of a key.
    for (int i = 0; i < 1000; ++i) many += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    EXPECT_FALSE(JsonKeyCheck::hasRepeatedKey(many + "\"last\":0}"));
    EXPECT_TRUE(JsonKeyCheck::hasRepeatedKey(many + "\"k0\":0}"));
    // Its keys are its own: the same keys in the next object do not repeat.
    EXPECT_FALSE(JsonKeyCheck::hasRepeatedKey("[" + many + "\"last\":0}," + many + "\"last\":0}]"));
}

// Qt 5.15 leaks the first value of a repeated key when it is an object; these
// run under LeakSanitizer, so reaching the parser would fail the program.
TEST(JsonResultListener, AReplyThatRepeatsAKeyIsADataFormatErrorAndNeverParsed) {
    // The second body repeats its key one level down, and with a number after an object, so
    // neither the depth nor the type of the values may matter.
    for (const QByteArray& body : {QByteArray(R"({"statusCode":900,"data":{"uid":1},"data":{"uid":2}})"),
                                   QByteArray(R"({"statusCode":900,"data":{"book":{"id":1},"book":0}})")}) {
        auto outcome = std::make_shared<Outcome>();
        // The adapter is a temporary and is gone at the end of this statement, together with its
        // listener. The outcome is complete by the next line.
        JsonResultListener(new RecordingBusinessListener(outcome)).onSuccess(body);
        EXPECT_EQ(outcome->failures, 1) << body.constData();
        EXPECT_EQ(outcome->code, codeOf(FailureCode::DataFormat));
        EXPECT_EQ(outcome->message, "data format error !!");
    }
    JsonService json;
    EXPECT_FALSE(json.parse(R"({"a":{"b":1},"a":{"c":2}})"));
    EXPECT_EQ(json.getInt("a"), -1);
    // An error body that repeats a key is treated as if it had no message, so the text falls back
    // to the one for the network error alone.
    EXPECT_EQ(HttpErrorMessage::makeReplyMessage(QNetworkReply::ContentNotFoundError, R"({"msg":{"x":1},"msg":"y"})"),
              HttpErrorMessage::makeMessage(QNetworkReply::ContentNotFoundError));
}

TEST(JsonResultListener, NonJsonErrorTextIsADataFormatError) {
    auto outcome = std::make_shared<Outcome>();
    JsonResultListener listener(new RecordingBusinessListener(outcome));
    // onFail expects the failure as JSON text. Anything else is reported as a malformed success
    // body is, with code 1 and the same message.
    listener.onFail("not json");
    EXPECT_EQ(outcome->code, 1);
    EXPECT_EQ(outcome->message, "data format error !!");
}

TEST(PlainAndDownloadListeners, PassBodiesAndMapFailuresWithoutOwningTheListener) {
    const QByteArray refused = HttpErrorMessage::makeMessage(QNetworkReply::ConnectionRefusedError).toUtf8();
    auto plainOutcome = std::make_shared<Outcome>();
    auto downloadOutcome = std::make_shared<Outcome>();
    // Both business listeners live on the stack, so an adapter that deleted one would be freeing
    // memory that never came from new.
    RecordingBusinessListener plainBusiness(plainOutcome);
    RecordingBusinessListener downloadBusiness(downloadOutcome);
    {
        PlainTextResultListener plain(&plainBusiness);
        DownloadResultListener download(&downloadBusiness);
        plain.onSuccess("raw");
        download.onSuccess("raw");
        // The length of 5 is given because a QByteArray made from the literal alone would stop at
        // the leading zero byte. The reported message must end where that zero stands, without the
        // tail.
        plain.onFail(refused + QByteArray("\0tail", 5));
        download.onFail(refused);
        plain.onProgress(1, 2);
        download.onProgress(1, 2);
    }
    // Both adapters are gone by now, so this shows that they left their listeners alive.
    EXPECT_FALSE(plainOutcome->destroyed);
    EXPECT_FALSE(downloadOutcome->destroyed);
    EXPECT_EQ(plainOutcome->body, "raw");
    EXPECT_EQ(downloadOutcome->body, "raw");
    EXPECT_EQ(plainOutcome->code, 1);
    EXPECT_EQ(plainOutcome->message, QString::fromUtf8(refused));
    // A failed download is reported with a fixed code and message, whatever text the transport
    // gave, while the plain listener passes that text on.
    EXPECT_EQ(downloadOutcome->code, -1);
    EXPECT_EQ(downloadOutcome->message, "Download error !!");
    EXPECT_EQ(plainOutcome->progress.size(), 1u);
    EXPECT_EQ(downloadOutcome->progress.size(), 1u);

    // Without a business listener nothing happens beyond the log line.
    PlainTextResultListener noPlain(nullptr);
    DownloadResultListener noDownload(nullptr);
    JsonResultListener noJson(nullptr);
    noPlain.onFail(refused);
    noDownload.onSuccess("x");
    noJson.onSuccess(R"({"statusCode":900})");
    noJson.onFail(refused);
}

}  // namespace
