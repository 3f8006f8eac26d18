#include "reader/engine/history/BookReadHistoryService.h"
#include "reader/engine/history/SaveHistoryHandler.h"
#include "tests/reader/engine/support/FakeReadService.h"
#include "tests/support/qt/TestDatabase.h"

#include <QThreadPool>

#include <gtest/gtest.h>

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

}  // namespace
