#include "reader/engine/history/BookReadHistoryService.h"
#include "reader/engine/history/SaveHistoryHandler.h"
#include "tests/reader/engine/support/FakeReadService.h"
#include "tests/support/qt/TestDatabase.h"

#include <QMutexLocker>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

// Each turn queues a save on the window's one-thread work pool.
void turnThreeTimes(const QString& userId, BookReadHistoryService* history)
{
    FakeReadService service(userId);
    service.onSaveReadHistory = [&](qint64 number) {
        SaveHistoryHandler::saveReadHistory(history, service.getSDKParaInfo()->getUserId(), "42", number);
    };
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    for (qint64 page : {100000, 200000, 300000}) {
        pool.start(new SaveHistoryHandler(page, &service));
    }
    pool.waitForDone();
}

TEST(ReadPositionSavingTest, QuickTurnsLeaveTheLastPageAndGuestsSaveToo)
{
    TestDatabase database;
    BookReadHistoryService history;
    for (const QString& user : {QStringLiteral("7"), QStringLiteral("-1")}) {
        turnThreeTimes(user, &history);
        const auto row = history.loadHistory("42", user);
        ASSERT_TRUE(row.has_value()) << user.toStdString();
        EXPECT_EQ(300000, row->number);
        EXPECT_GT(row->times, 0);
    }
}

TEST(ReadPositionSavingTest, OvertakenSavesWriteNothingAndEachBookKeepsItsNewest)
{
    std::vector<qint64> savedA;
    std::vector<qint64> savedB;
    FakeReadService a(QStringLiteral("7"));
    FakeReadService b(QStringLiteral("7"));
    a.onSaveReadHistory = [&](qint64 number) { savedA.push_back(number); };
    b.onSaveReadHistory = [&](qint64 number) { savedB.push_back(number); };
    // Queued before any runs, as when the pool is busy with a page job.
    std::vector<SaveHistoryHandler*> handlers{new SaveHistoryHandler(1, &a), new SaveHistoryHandler(2, &b),
                                              new SaveHistoryHandler(3, &a), new SaveHistoryHandler(4, &a)};
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    for (SaveHistoryHandler* handler : handlers) pool.start(handler);
    pool.waitForDone();
    EXPECT_EQ(savedA, std::vector<qint64>{4});
    EXPECT_EQ(savedB, std::vector<qint64>{2});
    // A save queued after the last one ran is written again.
    pool.start(new SaveHistoryHandler(5, &a));
    pool.waitForDone();
    EXPECT_EQ(savedA, (std::vector<qint64>{4, 5}));
}

// A turn makes its save on the UI thread while the work pool may be writing
// the previous one: making it must not wait for that write.
TEST(ReadPositionSavingTest, ASaveIsMadeWhileAnotherIsBeingWritten)
{
    std::vector<qint64> saved;
    FakeReadService service(QStringLiteral("7"));
    service.onSaveReadHistory = [&](qint64 number) { saved.push_back(number); };
    SaveHistoryHandler* made = nullptr;
    std::future<void> making;
    bool madeWhileWriting = false;
    {
        QMutexLocker writing(&SaveHistoryHandler::mutex);
        making = std::async(std::launch::async, [&] { made = new SaveHistoryHandler(9, &service); });
        madeWhileWriting = making.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }
    making.wait();
    EXPECT_TRUE(madeWhileWriting);
    QThreadPool pool;
    pool.start(made);
    pool.waitForDone();
    EXPECT_EQ(saved, std::vector<qint64>{9});
}

}  // namespace
