#pragma once

#include <QHash>
#include <QMutex>
#include <QRunnable>
#include <QString>
#include <QtGlobal>

class AbstractReadService;
class BookReadHistoryService;

// Saves the start of the page just shown as the reading position, on the
// window's work pool. Saves of every open book run one at a time, so quick
// turns end with the newest position stored; a save that a newer one of the
// same book has overtaken while queued writes nothing, so fast turning does
// not leave page jobs waiting behind a row of database writes. Making a save
// (on the UI thread, at every turn) never waits for one being written.
// Deleted by the pool after run.
class SaveHistoryHandler : public QRunnable {
public:
    SaveHistoryHandler(qint64 number, AbstractReadService* service);

    void run() override;

    // What the facade's saveReadHistory does: the row of the user and book,
    // stamped now, inserted or updated.
    static bool saveReadHistory(BookReadHistoryService* history, const QString& userId, const QString& bookId,
                                qint64 number);

    // Held by every save while it writes.
    static QMutex mutex;

private:
    // The newest save queued for each book's facade; guarded by queueMutex.
    // The owner drains the pool before a facade goes, so keys are never stale.
    static QMutex queueMutex;
    static QHash<AbstractReadService*, quint64> newest;
    static quint64 queued;

    AbstractReadService* service;
    qint64 number;
    quint64 ticket;
};
