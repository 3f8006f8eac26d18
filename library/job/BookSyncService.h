#pragma once

#include "app/foundation/http/BusinessResultListener.h"
#include "app/foundation/http/JsonListReceiver.h"

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QTimer>

#include <memory>

class BookSyncMerge;
class UserConfigService;

// Fetches the books that changed since the user's bookLastTimes and merges
// them: the reply's books are read one by one as it arrives (the whole library
// at a first sync), then the table is written in one transaction on the
// request thread and bookLastTimes moves to the newest change received, then
// the same records go into the shelf caches on the UI thread, a few
// milliseconds at a time between its other events; then syncBookFinish
// follows on the UI thread. A failure changes nothing. Start it with the pool's
// auto-deletion off: it frees itself after its signal.
class BookSyncService : public QObject, public QRunnable, public BusinessResultListener, public JsonListReceiver {
    Q_OBJECT
public:
    // Takes the current user's token and id: construct it on the UI thread.
    explicit BookSyncService(UserConfigService* settings);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;
    void onListElement(const JsonListElement& element) override;

    // The failure text of a reply that is not a list of books.
    static QString parseErrorMessage();

signals:
    void syncBookFinish();
    void syncBookFail(QString message);

private:
    void fail(const QString& message);
    // UI thread: merges the next slice into the caches; after the last one,
    // the mark and the finish signal.
    void applySlice();

    UserConfigService* settings;
    QString token;
    QString userId;
    // The books received so far and their merge (shared: the header knows
    // the type by name only).
    std::shared_ptr<BookSyncMerge> merge;
    // Starts the next slice on the UI thread.
    QTimer nextSlice;
};
