#include "library/job/BookSyncService.h"

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "app/foundation/record/User.h"
#include "library/LibraryLog.h"
#include "library/job/BookSyncMerge.h"
#include "library/job/JobMessages.h"
#include "library/request/FileEntityService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <memory>

namespace {

// How long the UI thread merges into the caches before it turns to its events.
constexpr int SliceMs = 8;

// The request layer frees the listener it is handed once the reply has been
// reported; the job goes on merging into the caches afterwards, over several
// turns of the UI thread's event loop, and frees itself after its last signal.
class ReplyForwarder : public BusinessResultListener {
public:
    explicit ReplyForwarder(BookSyncService* job) : job(job) {}
    void onSuccess(QByteArray body) override { job->onSuccess(body); }
    void onFail(int code, QString message) override { job->onFail(code, message); }

private:
    BookSyncService* job;
};

}  // namespace

BookSyncService::BookSyncService(UserConfigService* settings)
    : settings(settings),
      token(UserService::USER->userToken),
      userId(UserService::USER->userId),
      merge(std::make_shared<BookSyncMerge>(userId)) {
    setAutoDelete(false);
    nextSlice.setSingleShot(true);
    nextSlice.setInterval(0);
    connect(&nextSlice, &QTimer::timeout, this, &BookSyncService::applySlice);
}

QString BookSyncService::parseErrorMessage() {
    return QStringLiteral("数据解析错误，请联系技术支持!!");
}

void BookSyncService::run() {
    FileEntityService().syncBookFromServer(token, settings->getBookLastTimesByUserId(), 2, new ReplyForwarder(this),
                                           this);
}

void BookSyncService::onListElement(const JsonListElement& element) {
    merge->add(element);
}

void BookSyncService::onSuccess(QByteArray body) {
    // The list's books came before, as the reply arrived; here "data" is what
    // is left of it.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isArray()) {
        qCDebug(libraryLog) << "!jsonValue.isArray()";
        return fail(parseErrorMessage());
    }
    if (merge->size() == 0) {
        emit syncBookFinish();
        deleteLater();
        return;
    }
    qCDebug(libraryLog) << "BookSyncService: merging" << merge->size() << "books";
    if (!merge->writeTable()) return fail(JobMessages::localStoreFailed());
    // The mark moves with the table, here: its commit on the UI thread would
    // hold the events for tens of milliseconds.
    if (merge->newest() > 0) settings->saveBookLastTimesOf(userId, merge->newest());
    QMetaObject::invokeMethod(this, &BookSyncService::applySlice, Qt::QueuedConnection);
}

void BookSyncService::onFail(int, QString message) {
    fail(message);
}

void BookSyncService::fail(const QString& message) {
    emit syncBookFail(message);
    deleteLater();
}

void BookSyncService::applySlice() {
    // A user who signed out meanwhile keeps the table rows only.
    if (UserService::USER->userId == userId) {
        if (!merge->applyToCaches(SliceMs)) {
            // A timer, not a posted call: the loop turns to its timers and
            // input before the next slice, not only to the posted events. A
            // zero one: a wait would leave the thread idle between slices.
            nextSlice.start();
            return;
        }
    }
    // Emitted on the UI thread, the signal has run its slots when it returns:
    // they dropped the deleted books, which go now, before any later event
    // (the end of an edit of one of them) can let them go too.
    emit syncBookFinish();
    merge->freeRetired();
    deleteLater();
}
