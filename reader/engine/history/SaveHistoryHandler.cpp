/*
 * Queues a reading position and writes it from a pool thread unless a newer one was queued for the
 * same service. The constructor records a rising ticket, and run compares its own with the
 * recorded one.
 */
#include "reader/engine/history/SaveHistoryHandler.h"

#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/history/BookReadHistoryService.h"

#include <QDateTime>
#include <QMutexLocker>

QMutex SaveHistoryHandler::mutex;
QMutex SaveHistoryHandler::queueMutex;
QHash<AbstractReadService*, quint64> SaveHistoryHandler::newest;
quint64 SaveHistoryHandler::queued = 0;

SaveHistoryHandler::SaveHistoryHandler(qint64 number, AbstractReadService* service) : service(service), number(number)
{
    setAutoDelete(true);
    QMutexLocker locker(&queueMutex);
    ticket = ++queued;
    newest.insert(service, ticket);
}

void SaveHistoryHandler::run()
{
    // Taken before the ticket is checked, so that saves queued during the wait count: with tickets
    // 7 and 8 for one service, 7 finds 8 recorded and returns, and 8 writes.
    QMutexLocker locker(&mutex);
    {
        QMutexLocker queue(&queueMutex);
        if (newest.value(service) != ticket) {
            return;
        }
        newest.remove(service);
    }
    service->saveReadHistory(number);
}

bool SaveHistoryHandler::saveReadHistory(BookReadHistoryService* history, const QString& userId, const QString& bookId,
                                         qint64 number)
{
    BookReadHistory row;
    row.userId = userId;
    row.bookId = bookId;
    row.number = number;
    row.times = QDateTime::currentDateTime().toMSecsSinceEpoch();
    return history->saveOrUpdateHistory(row);
}
