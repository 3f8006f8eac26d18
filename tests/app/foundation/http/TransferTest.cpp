/*
 * Exercises file downloads and multipart uploads against a loopback server, including what stays
 * on disk after a failure and whether threads are given back. The fixture's download helper starts
 * a transfer, waits until its listener has been freed and checks that there was one report and no
 * ".part" file left. Results are read from a shared Outcome, which outlives the listener that
 * fills it. Other tests look at the parts and headers the server received, or at the signals of
 * FileDownLoadService, which are emitted on the download's thread.
 */
#include "app/foundation/http/BusinessService.h"
#include "app/foundation/http/FileDownLoadService.h"
#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/HeaderField.h"
#include "app/foundation/http/JsonResultListener.h"

#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/http/LoopbackServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using Fields = BusinessService::Fields;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Returns empty bytes if the file can't be opened, so a missing file and an empty one look alike;
// tests that care check for existence as well.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A fatal assertion leaves only this helper, not the test that called it. The file is flushed
    // and closed when it goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Parts in order as the server parsed them (name and filename as sent); none
// carries a Content-Type of its own.
void expectParts(const LoopbackServer::Request& request, const std::vector<LoopbackServer::Part>& expected) {
    // Must be fatal, as the loop below indexes the received parts by the expected count.
    ASSERT_EQ(request.parts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(request.parts[i].name, expected[i].name);
        EXPECT_EQ(request.parts[i].filename, expected[i].filename);
        EXPECT_EQ(request.parts[i].content, expected[i].content);
        EXPECT_EQ(request.parts[i].contentType, "");
    }
}

// Linux lists one folder for each thread of the process here. The count covers every thread,
// including those the network library starts for itself.
int osThreadCount() {
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

class Transfers : public ::testing::Test {
protected:
    // Destroyed after the dispatcher, since members go in reverse order of declaration.
    LoopbackServer server;
    BusinessService dispatcher;
    QTemporaryDir dir;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();

    QString target(const QString& name = QStringLiteral("book.epub")) const { return dir.filePath(name); }

    // Downloads (of the expected size, when known) and waits until the
    // listener has been freed with the thread's objects.
    void download(const std::string& url, const QString& path, qint64 expectedBytes = -1) {
        // A fresh Outcome for each call, so that a test can download in a loop and still expect
        // counts of 0 or 1.
        outcome = std::make_shared<Outcome>();
        // A negative size means unknown and takes the plain entry point. Any other size, 0
        // included, goes into the request's limits, against which the received body is measured.
        if (expectedBytes < 0) {
            dispatcher.runDownLoad(q(url), path, new RecordingResultListener(outcome));
        } else {
            HttpRequest request;
            request.method = "GET";
            request.url = q(url);
            request.limits = TransferLimits::download(expectedBytes);
            dispatcher.download(request, path, std::make_unique<RecordingResultListener>(outcome));
        }
        ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        EXPECT_EQ(outcome->reportsBeforeDestruction, 1);
        // Holds after success and failure alike: the partial file has either become the target or
        // been removed by the time the listener is freed.
        EXPECT_FALSE(QFile::exists(path + ".part"));
    }
};

TEST_F(Transfers, LargeDownloadIsByteIdenticalWithGrowingProgressAndOneReport) {
    // 4194427 bytes; the odd 123 keeps the size from being a multiple of a round buffer size, so
    // the last piece is a short one.
    const std::size_t size = 4 * 1024 * 1024 + 123;
    for (bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with Content-Length" : "chunked");
        LoopbackServer::Reply reply;
        reply.generatedBytes = size;
        reply.withLength = withLength;
        reply.contentType = "application/octet-stream";
        server.script("/big", reply);

        // A chunked body proves its size only against the one expected.
        download(server.url("/big"), target(), withLength ? -1 : qint64(size));
        EXPECT_EQ(outcome->successes, 1);
        // The report comes on the download's own thread, so a listener must not assume that it
        // runs on the caller's.
        EXPECT_NE(outcome->reportThread, std::this_thread::get_id());
        const QByteArray bytes = readFile(target());
        EXPECT_EQ(bytes.size(), qint64(size));
        // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of content.
        EXPECT_TRUE(bytes == QByteArray::fromStdString(LoopbackServer::generatedBody(size)));

        // How many reports come depends on how the bytes arrive: on a busy machine the whole
        // body can be there at the first read.
        ASSERT_FALSE(outcome->progress.empty());
        // Progress may repeat a value but must not go back. With a single report the loop does
        // nothing, and the check of the last value still holds.
        for (std::size_t i = 1; i < outcome->progress.size(); ++i)
            EXPECT_GE(outcome->progress[i].first, outcome->progress[i - 1].first);
        EXPECT_EQ(outcome->progress.back().first, qint64(size));
        // A total is expected from the first report on only if the server announced the length.
        if (withLength) {
            EXPECT_EQ(outcome->progress.front().second, qint64(size));
        }
    }
    EXPECT_EQ(server.requests().at(0).header("Content-Type"), "application/octet-stream");
    // Asks for the body uncompressed, so the bytes received can be counted against the announced
    // or expected size.
    EXPECT_EQ(server.requests().at(0).header("Accept-Encoding"), "identity");
}

TEST_F(Transfers, FailedDownloadKeepsAnEarlierGoodFileAndLeavesNoPartialFile) {
    LoopbackServer::Reply drop;
    // Sets up a body of 2097152 bytes whose connection drops after 307200, so a good part of the
    // file has been received when it fails.
    drop.generatedBytes = 2 * 1024 * 1024;
    drop.dropAfter = 300 * 1024;
    server.script("/drop", drop);
    LoopbackServer::Reply dropChunked = drop;
    // Without a Content-Length, the cut can't be noticed by comparing the bytes with an announced
    // length.
    dropChunked.withLength = false;
    server.script("/drop-chunked", dropChunked);

    struct Case {
        std::string url;
        QString text;  // empty: any failure text
    } cases[] = {
        {server.url("/missing"), HttpErrorMessage::makeMessage(QNetworkReply::ContentNotFoundError)},
        {server.refusedUrl("/x"), HttpErrorMessage::makeMessage(QNetworkReply::ConnectionRefusedError)},
        {server.url("/drop"), {}},
        {server.url("/drop-chunked"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // First with no file at the target: a failed download must not create one.
        download(c.url, target("absent.epub"));
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_FALSE(QFile::exists(target("absent.epub")));
        if (!c.text.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(outcome->error), c.text);
        }

        // Then with a file in place, which must survive unchanged. This would fail if the target
        // were opened for writing before the download had succeeded.
        writeFile(target("good.epub"), "good book");
        download(c.url, target("good.epub"));
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(readFile(target("good.epub")), "good book");
    }
}

TEST_F(Transfers, DownloadIsAdoptedOnlyAtTheSizeItsCallerExpects) {
    LoopbackServer::Reply chunked;
    chunked.generatedBytes = 100 * 1024;
    chunked.withLength = false;
    server.script("/chunked", chunked);
    // The body is 11 bytes long, so the case that expects 11 is adopted and the one that expects
    // 10 is refused, although the transfer itself is complete.
    server.script("/small", {200, "new content", "application/octet-stream"});
    struct Case {
        std::string url;
        qint64 expected;
        bool adopted;
    } cases[] = {
        {server.url("/chunked"), 100 * 1024, true},
        {server.url("/chunked"), 100 * 1024 + 1, false},
        {server.url("/chunked"), 100 * 1024 - 1, false},
        // Chunked with no size to hold it against: Qt would not tell a cut body.
        {server.url("/chunked"), -1, false},
        {server.url("/small"), 11, true},
        {server.url("/small"), 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + std::to_string(c.expected));
        // Written anew for each case, because an adopted download has replaced it.
        writeFile(target(), "good book");
        download(c.url, target(), c.expected);
        EXPECT_EQ(outcome->successes, c.adopted ? 1 : 0);
        if (c.adopted) {
            EXPECT_NE(readFile(target()), "good book");
        } else {
            EXPECT_EQ(readFile(target()), "good book");
            // A wrong or unprovable size is reported as unknown content, not as a connection
            // error.
            EXPECT_EQ(QString::fromUtf8(outcome->error),
                      HttpErrorMessage::makeMessage(QNetworkReply::UnknownContentError));
        }
    }
}

TEST_F(Transfers, SuccessfulDownloadReplacesAnExistingFile) {
    server.script("/small", {200, "new content", "application/octet-stream"});
    // 27 bytes against the new 11, so a tail of the old content would show if the file were
    // overwritten in place.
    writeFile(target(), "an older and longer content");
    download(server.url("/small"), target());
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(readFile(target()), "new content");
}

TEST_F(Transfers, UnopenableTargetReportsOneFailureAndSendsNothing) {
    // The folder does not exist, so the local file can't be opened. The request count of 0 shows
    // that this is found out before anything is sent.
    download(server.url("/small"), dir.filePath("no-such-folder/book.epub"));
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(QString::fromUtf8(outcome->error), HttpErrorMessage::makeLocalFileMessage());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(Transfers, DownloadThreadsEndAfterTheirReport) {
    server.script("/small", {200, "x", "application/octet-stream"});
    download(server.url("/small"), target());  // network layer's one-time helpers start here
    // The baseline is taken only when the pool is idle, or a thread still at work would be counted
    // in it.
    ASSERT_TRUE(waitFor([] { return BusinessService::POOL->activeThreadCount() == 0; }));
    const int before = osThreadCount();
    // Twenty downloads in a row to different files: if each left a thread behind, the count would
    // end about 20 above the baseline.
    for (int i = 0; i < 20; ++i) download(server.url("/small"), target(QStringLiteral("f%1").arg(i)));
    // Polls instead of comparing once, since a thread ends some time after the report that the
    // helper waits for.
    EXPECT_TRUE(waitFor([&] { return osThreadCount() <= before; })) << osThreadCount() << " > " << before;
}

TEST_F(Transfers, DownloadOutlivesTheDispatcherThatStartedIt) {
    LoopbackServer::Reply slow{200, "late bytes", "application/octet-stream"};
    // The delay makes sure that the dispatcher is deleted while the download is still waiting for
    // its reply.
    slow.delayMs = 200;
    server.script("/slow", slow);
    auto* shortLived = new BusinessService();
    shortLived->runDownLoad(q(server.url("/slow")), target(), new RecordingResultListener(outcome));
    delete shortLived;
    ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(readFile(target()), "late bytes");
}

TEST_F(Transfers, FileDownLoadServiceSignalsCarryItsValues) {
    server.script("/small", {200, "abc", "application/octet-stream"});
    FileDownLoadService service(q(server.url("/small")), target(), QStringLiteral("tag-7"));
    QStringList seen;
    // The connections are direct, so the lambdas run on the emitting thread while the test thread
    // polls the same list.
    std::mutex seenMutex;
    QObject::connect(&service, &FileDownLoadService::downLoadSuccess, &service,
                     [&](QString url, QString path, QString tag) {
                         std::lock_guard<std::mutex> lock(seenMutex);
                         seen << "success" << url << path << tag;
                     }, Qt::DirectConnection);
    QObject::connect(&service, &FileDownLoadService::downLoadProgress, &service,
                     [&](qint64, qint64, QString url, QString path, QString tag) {
                         std::lock_guard<std::mutex> lock(seenMutex);
                         // Notes only the first progress signal, so the expected list is the same
                         // however many pieces the body arrives in.
                         if (!seen.contains("progress")) seen << "progress" << url << path << tag;
                     }, Qt::DirectConnection);
    service.startDownload();
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(seenMutex);
        return seen.contains("success");
    }));
    // The download's thread is done with the service only after its report.
    ASSERT_TRUE(waitFor([] { return BusinessService::downloadPool()->activeThreadCount() == 0; }));
    const QString url = q(server.url("/small"));
    EXPECT_EQ(seen, (QStringList{"progress", url, target(), "tag-7", "success", url, target(), "tag-7"}));
    EXPECT_EQ(readFile(target()), "abc");

    // An existing file is reported at once, without a request.
    seen.clear();
    // With the file now in place, the success signal is emitted before startDownload() returns, so
    // there is nothing to wait for. The request count stays at the 1 of the first download.
    service.startDownload();
    EXPECT_EQ(seen, (QStringList{"success", url, target(), "tag-7"}));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(Transfers, FileDownLoadServiceFailureCarriesTheWholeErrorText) {
    FileDownLoadService service(q(server.refusedUrl("/x")), target(), QStringLiteral("t"));
    QString message;
    std::atomic<bool> failed{false};
    QObject::connect(&service, &FileDownLoadService::downLoadFail, &service,
                     [&](QString, QString, QString, QString text) {
                         message = text;
                         // Set after the message has been stored; the flag is atomic, so once the
                         // test sees true it can read the whole text.
                         failed = true;
                     }, Qt::DirectConnection);
    service.startDownload();
    ASSERT_TRUE(waitFor([&] { return failed.load(); }));
    // As in the success case, the pool must be idle before the service goes out of scope.
    ASSERT_TRUE(waitFor([] { return BusinessService::downloadPool()->activeThreadCount() == 0; }));
    EXPECT_EQ(message, HttpErrorMessage::makeMessage(QNetworkReply::ConnectionRefusedError));
}

TEST_F(Transfers, UploadSendsTextPartsInNameOrderBeforeTheFileAndFreesItsPoolThread) {
    server.script("/upload", {200, R"({"statusCode":900,"data":{}})"});
    server.script("/after", {200, "done"});
    const QString file = target(QStringLiteral("cover.jpg"));
    // The length is given explicitly: two bytes that are not valid UTF-8 text, then 11 characters,
    // 13 in all.
    writeFile(file, QByteArray("\xff\xd8 jpeg bytes", 13));

    const int previous = BusinessService::POOL->maxThreadCount();
    // With a single thread in the pool, the second request can finish only if the upload gives its
    // thread back.
    BusinessService::POOL->setMaxThreadCount(1);
    dispatcher.runUpLoad(q(server.url("/upload")), new Fields{{"token", "tk"}, {"sign", "abc"}},
                         new Fields{{"file", file}}, new JsonResultListener(new RecordingBusinessListener(outcome)));
    auto after = std::make_shared<Outcome>();
    dispatcher.run(q(server.url("/after")), new Fields{{"k", "v"}}, Parameter::Form, new RecordingResultListener(after));
    // The result is kept instead of asserted at once, because a fatal assertion would return
    // before the pool's limit is restored, and later tests would run with one thread.
    const bool done = waitFor([&] { return outcome->isDestroyed() && after->isDestroyed(); });
    BusinessService::POOL->setMaxThreadCount(previous);
    ASSERT_TRUE(done);

    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->reportsBeforeDestruction, 1);
    EXPECT_EQ(after->successes, 1);

    const auto request = server.requests().at(0);
    // The token was given first, but text parts go out in name order, sign before token, and the
    // file part comes last with the bare file name and no folder.
    expectParts(request, {{"sign", "", "", "abc"}, {"token", "", "", "tk"},
                          {"file", "cover.jpg", "", std::string("\xff\xd8 jpeg bytes", 13)}});
    // The text fields are sent twice, as parts of the body and as request headers.
    EXPECT_EQ(request.header("token"), "tk");
    EXPECT_EQ(request.header("sign"), "abc");
    // Searching from position 0 only makes this a test for the prefix; the boundary after it can
    // be anything.
    EXPECT_EQ(request.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
}

TEST_F(Transfers, UploadEscapesPartNamesAndCopiesOnlyHeaderSafeFields) {
    server.script("/upload", {200, R"({"statusCode":900})"});
    // A quote and a backslash in the file name would end or garble the quoted filename of the part
    // if sent as they are.
    const QString file = target(QStringLiteral("we\"ird\\name.txt"));
    writeFile(file, "text");
    dispatcher.runUpLoad(q(server.url("/upload")),
                         new Fields{{"a\"b", "1"}, {"data", "{\"name\":\"书\"}"}, {"evil", "x\r\nInjected: yes"}},
                         new Fields{{"up\r\nload", file}}, new JsonResultListener(new RecordingBusinessListener(outcome)));
    ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
    EXPECT_EQ(outcome->successes, 1);

    const auto request = server.requests().at(0);
    // Names and file names get a backslash before quotes and backslashes, and line breaks in a
    // name are dropped, so "up\r\nload" becomes "upload". Values are content of the body and
    // arrive unchanged, line break included.
    expectParts(request, {{"a\\\"b", "", "", "1"},
                          {"data", "", "", "{\"name\":\"书\"}"},
                          {"evil", "", "", "x\r\nInjected: yes"},
                          {"upload", "we\\\"ird\\\\name.txt", "", "text"}});
    // The test server decodes percent-escapes in header values.
    EXPECT_EQ(request.header("data"), "{\"name\":\"书\"}");
    // A field with a line break in its value is left out of the headers altogether, not shortened,
    // and so can't start a header of its own. A name with a quote is no valid header name and is
    // skipped too.
    EXPECT_FALSE(request.hasHeader("evil"));
    EXPECT_FALSE(request.hasHeader("injected"));
    EXPECT_FALSE(request.hasHeader("a\"b"));
}

// Carriage return, line feed and the zero character make a value unfit for a header. Other values
// pass, with characters outside ASCII as percent-escapes of their UTF-8 bytes, and an empty value
// is allowed.
TEST(UploadHeaders, OnlyHeaderSafeValuesWithNonAsciiPercentEncoded) {
    struct Case {
        QString value;
        bool safe;
        QByteArray bytes;
    } cases[] = {
        {"plain-token_1", true, "plain-token_1"},
        {"{\"name\":\"书\"}", true, "{\"name\":\"%E4%B9%A6\"}"},
        {"", true, ""},
        {"a\rb", false, {}},
        {"a\nb", false, {}},
        {QString("a") + QChar(0) + "b", false, {}},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        EXPECT_EQ(HeaderField::value(c.value, &bytes), c.safe) << c.value.toStdString();
        // The bytes matter only if the value was accepted; nothing is expected of them after a
        // refusal.
        if (c.safe) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST_F(Transfers, UploadFailures) {
    const QString file = target(QStringLiteral("f.txt"));
    writeFile(file, "x");
    // The file is readable and nobody listens at the address, so this is a network failure,
    // reported as 1001.
    dispatcher.runUpLoad(q(server.refusedUrl("/upload")), new Fields{{"token", "t"}}, new Fields{{"file", file}},
                         new JsonResultListener(new RecordingBusinessListener(outcome)));
    ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
    EXPECT_EQ(outcome->code, 1001);

    outcome = std::make_shared<Outcome>();
    // The named file was not created, so the upload fails with 1003. The server's count of 0 shows
    // that a missing file is found before a request is made.
    dispatcher.runUpLoad(q(server.url("/upload")), new Fields{{"token", "t"}}, new Fields{{"file", target("gone.txt")}},
                         new JsonResultListener(new RecordingBusinessListener(outcome)));
    ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->code, 1003);
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
