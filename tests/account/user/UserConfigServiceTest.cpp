/*
 * Checks that settings kept as text in the database come back with the right type and for the
 * right user. settings.init chooses whose values the getters and setters work on, so each test
 * calls it first and calls it again to switch users. The store helper goes around the typed
 * setters to plant texts that they would not write.
 */
#include "account/config/UserConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class UserSettings : public ::testing::Test {
protected:
    // Declared before settings, so the test database is set up first and outlives the service
    // using it.
    TestDatabase database;
    UserConfigService settings;

    // Writes a raw value as an older version or another program would.
    void store(const QString& userId, const QString& name, const QString& value) {
        ConfigBaseService raw(database.path());
        raw.init();
        // Selects the user and the group of settings that the value below is written to.
        raw.reset(userId, QStringLiteral("userConfig"));
        raw.setStringValueByName(name, value);
    }
};

TEST_F(UserSettings, MissingRowsReadAsDefaults) {
    settings.init(QStringLiteral("7"));
    EXPECT_FALSE(settings.getUserExitStatus());
    EXPECT_EQ(settings.getBookLastTimesByUserId(), 0);
    EXPECT_EQ(settings.getCategoryLastTimesByUserId(), 0);
    EXPECT_EQ(settings.getReadPositionLastTimes(), 0);
    EXPECT_TRUE(settings.getRecentRead().isEmpty());
}

TEST_F(UserSettings, StoredTextsAreReadStrictly) {
    // The same text is read both as a flag and as a number, with different rules. Only the exact
    // text "1" means exited, so " 1" is false as a flag yet 1 as a number. A number must be valid
    // to its end: "12abc" gives 0, not 12. The millisecond value needs 64 bits.
    struct Case {
        const char* stored;
        bool exited;
        long long times;
    } cases[] = {
        {"1", true, 1}, {"0", false, 0}, {"yes", false, 0}, {"true", false, 0},
        {" 1", false, 1}, {"1700000000123", false, 1700000000123LL}, {"12abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString text = QString::fromLatin1(c.stored);
        store(QStringLiteral("7"), QStringLiteral("userExitStatus"), text);
        store(QStringLiteral("7"), QStringLiteral("bookLastTimes"), text);
        store(QStringLiteral("7"), QStringLiteral("categoryLastTimes"), text);
        store(QStringLiteral("7"), QStringLiteral("readPositionLastTime"), text);
        settings.init(QStringLiteral("7"));
        EXPECT_EQ(settings.getUserExitStatus(), c.exited);
        EXPECT_EQ(settings.getBookLastTimesByUserId(), c.times);
        EXPECT_EQ(settings.getCategoryLastTimesByUserId(), c.times);
        EXPECT_EQ(settings.getReadPositionLastTimes(), c.times);
    }
}

TEST_F(UserSettings, ValuesBelongToTheirUser) {
    settings.init(QStringLiteral("7"));
    settings.saveUserExitStatus(true);
    settings.saveBookLastTimesByUserId(1700000000001LL);
    settings.saveCategoryLastTimesByUserId(2);
    settings.saveReadPositionLastTimes(3);
    settings.saveRecentRead(QStringLiteral("12;7;30"));

    settings.init(QStringLiteral("8"));
    EXPECT_EQ(settings.getUserId(), QStringLiteral("8"));
    EXPECT_FALSE(settings.getUserExitStatus());
    EXPECT_EQ(settings.getBookLastTimesByUserId(), 0);
    EXPECT_TRUE(settings.getRecentRead().isEmpty());
    // A sync of user 7 that ends after the switch leaves both marks alone.
    EXPECT_FALSE(settings.saveBookLastTimesOf(QStringLiteral("7"), 99));
    EXPECT_EQ(settings.getBookLastTimesByUserId(), 0);

    settings.init(QStringLiteral("7"));
    EXPECT_TRUE(settings.getUserExitStatus());
    // Still the value from before the switch, so the refused 99 did not reach user 7's row either.
    EXPECT_EQ(settings.getBookLastTimesByUserId(), 1700000000001LL);
    EXPECT_TRUE(settings.saveBookLastTimesOf(QStringLiteral("7"), 1700000000002LL));
    EXPECT_EQ(settings.getBookLastTimesByUserId(), 1700000000002LL);
    EXPECT_EQ(settings.getCategoryLastTimesByUserId(), 2);
    EXPECT_EQ(settings.getReadPositionLastTimes(), 3);
    EXPECT_EQ(settings.getRecentRead(), QStringLiteral("12;7;30"));
}

TEST_F(UserSettings, AnEmptiedRecentListStaysEmpty) {
    settings.init(QStringLiteral("7"));
    settings.saveRecentRead(QStringLiteral("12;7"));
    // Saving an empty text must replace "12;7" and not be passed over as nothing to save. The list
    // is read once directly and once after a new init.
    settings.saveRecentRead(QString());
    EXPECT_TRUE(settings.getRecentRead().isEmpty());
    settings.init(QStringLiteral("7"));
    EXPECT_TRUE(settings.getRecentRead().isEmpty());
}

}  // namespace
