/*
 * Checks that a ReceiverListener hands the outcome of a request to callbacks on the receiver's
 * thread, and calls nothing once the receiver is gone. The fixture sends a request to a loopback
 * server; the JSON adapter judges the reply and passes it to the watched listener, which forwards
 * it to the receiver's callbacks. The listener's destructor marks a shared Outcome, which gives
 * the tests a point after which no new delivery can be queued. That point is what makes it
 * possible to test that a call did not happen.
 */
#include "app/foundation/http/BusinessService.h"
#include "app/foundation/http/JsonResultListener.h"
#include "app/foundation/http/ReceiverListener.h"

#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/http/LoopbackServer.h"

#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace {

using Fields = BusinessService::Fields;
using Sections = BusinessService::JsonSections;

// Stands in for a dialog: what it was told, kept in itself, so a call after
// it was deleted is a use after free that AddressSanitizer reports.
class Dialog : public QObject {
public:
    QByteArray body;
    FailureCode code = FailureCode::Unspecified;
    QString message;
    // The thread the latest callback ran on, compared with the test's own thread, where the dialog
    // was created.
    QThread* thread = nullptr;
    int calls = 0;

    // The lambdas capture a bare this and check nothing themselves. They rely on the listener not
    // to call them after the dialog is deleted.
    ReceiverCallbacks callbacks() {
        return {[this](QByteArray b) {
                    body = b;
                    thread = QThread::currentThread();
                    ++calls;
                },
                [this](FailureCode c, QString m) {
                    code = c;
                    message = m;
                    thread = QThread::currentThread();
                    ++calls;
                }};
    }
};

// Tells the test when the request layer has freed it: every delivery it made
// was queued before.
class WatchedReceiverListener : public ReceiverListener {
public:
    // The callbacks move into the base class; the Outcome is shared with the test, which keeps
    // reading it after this listener is freed.
    WatchedReceiverListener(QObject* receiver, ReceiverCallbacks callbacks, std::shared_ptr<Outcome> outcome)
        : ReceiverListener(receiver, std::move(callbacks)), outcome(std::move(outcome)) {}
    ~WatchedReceiverListener() override { outcome->recordDestruction(); }

private:
    std::shared_ptr<Outcome> outcome;
};

class ReceiverListeners : public ::testing::Test {
protected:
    // Declared before the dispatcher, so it is destroyed after it and still stands while the
    // dispatcher is taken down.
    LoopbackServer server;
    BusinessService dispatcher;

    // An API call whose reply the JSON adapter judges and the receiver gets.
    std::shared_ptr<Outcome> call(const std::string& url, QObject* receiver, ReceiverCallbacks callbacks) {
        // Marked when the listener is freed, not when a result arrives; a caller that wants the
        // result has to wait for its own callback.
        auto freed = std::make_shared<Outcome>();
        auto* sections = new Sections{{"param", new Fields{{"k", "v"}}}};
        // The maps and the listener chain are passed as raw pointers and are not deleted here. The
        // adapter wraps the watched listener, so that one sees a verdict on the statusCode and not
        // just the HTTP status.
        dispatcher.run(QString::fromStdString(url), sections, new Fields(), Parameter::Json,
                       new JsonResultListener(new WatchedReceiverListener(receiver, std::move(callbacks), freed)));
        return freed;
    }
};

TEST_F(ReceiverListeners, OutcomesArriveAsValuesOnTheReceiversThread) {
    // Both replies are HTTP 200. The statusCode inside decides: 900 reaches the success callback,
    // 905 the failure callback with the server's msg as its text.
    server.script("/ok", {200, R"({"statusCode":900,"data":{}})"});
    server.script("/signed-out", {200, R"({"statusCode":905,"msg":"请重新登录"})"});
    struct Case {
        std::string url;
        int calls;
        FailureCode code;
        QString message;
    } cases[] = {
        {server.url("/ok"), 1, FailureCode::Unspecified, {}},
        {server.url("/signed-out"), 1, failureCodeOf(905), "请重新登录"},
        {server.refusedUrl("/x"), 1, FailureCode::ConnectionRefused, "网络连接被拒绝, 请联系客服!!  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Dialog dialog;
        call(c.url, &dialog, dialog.callbacks());
        ASSERT_TRUE(waitFor([&] { return dialog.calls > 0; }));
        EXPECT_EQ(dialog.thread, QThread::currentThread());
        EXPECT_EQ(dialog.code, c.code);
        EXPECT_EQ(dialog.message, c.message);
        // Unspecified is the dialog's initial code, so here it means that the failure callback
        // left no code and a body is expected.
        if (c.code == FailureCode::Unspecified) {
            EXPECT_EQ(dialog.body, R"({"statusCode":900,"data":{}})");
        }
    }
}

TEST_F(ReceiverListeners, AReplyAfterTheReceiverWasDeletedCallsNothing) {
    LoopbackServer::Reply late{200, R"({"statusCode":900,"data":{}})"};
    // Holds the reply back for 200 ms, well after the delete below. The failing path has no delay,
    // but its receiver is also deleted before the test starts to wait.
    late.delayMs = 200;
    server.script("/late", late);
    server.script("/late-fail", {500, "oops", "text/plain"});
    for (const std::string path : {"/late", "/late-fail"}) {
        SCOPED_TRACE(path);
        auto* closed = new Dialog();
        // Lives on the heap and is shared with the callbacks, so it can be counted up and read
        // after the receiver is gone. Each callback counts before it touches the deleted object.
        auto hits = std::make_shared<std::atomic<int>>(0);
        const auto freed = call(server.url(path), closed,
                                {[closed, hits](QByteArray body) {
                                     ++*hits;
                                     closed->body = body;
                                 },
                                 [closed, hits](FailureCode code, QString) {
                                     ++*hits;
                                     closed->code = code;
                                 }});
        delete closed;  // the dialog closes before its reply arrives
        ASSERT_TRUE(waitFor([&] { return freed->isDestroyed(); }));
        // Whatever was queued for it has run (or been dropped) by now.
        QCoreApplication::processEvents();
        // Delivers events still posted to objects of this thread, so a late call would be counted
        // before the check below.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(*hits, 0);
    }
}

}  // namespace
