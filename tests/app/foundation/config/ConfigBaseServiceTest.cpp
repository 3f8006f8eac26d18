/*
 * Checks how text, integer, float and boolean settings turn into stored text and back. Each test
 * gets a temporary folder of its own, where `settings` writes through the typed layer and `store`
 * looks at the same data file directly, so a wrong stored form can be told from a wrong reading.
 * The typed layer works on one owner and group at a time, picked by `reset`, while the direct
 * reader takes both with each call. The tests then cover missing values, odd texts, empty input,
 * setting several texts at once and switching owner or group.
 */
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/db/ConfigDBService.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

class ConfigBaseServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `store` gets no init of its own, so its reads and counts rely on what this call sets up
        // in the shared file.
        settings.init();
        settings.reset(QStringLiteral("42"), QStringLiteral("userConfig"));
    }
    // The stored text, read past the typed layer.
    QString raw(const QString& name) {
        // Owner and group are fixed to the pair from SetUp, so after a reset to another pair this
        // still looks under the first one.
        return store.getValue(QStringLiteral("42"), QStringLiteral("userConfig"), name);
    }

    // The folder comes first because the two initialisers below ask it for their path. Members are
    // destroyed in reverse order, so it also outlives both objects.
    QTemporaryDir dir;
    ConfigBaseService settings{dir.filePath(QStringLiteral("data"))};
    ConfigDBService store{dir.filePath(QStringLiteral("data"))};
};

}  // namespace

TEST_F(ConfigBaseServiceTest, MissingValuesGiveTheEmptyResults) {
    EXPECT_EQ(settings.getStringValueByName(QStringLiteral("none")), QString());
    EXPECT_EQ(settings.getIntegerValueByName(QStringLiteral("none")), 0);
    EXPECT_EQ(settings.getFloatValueByName(QStringLiteral("none")), 0.0f);
    // A stored 0 or false reads the same as a missing name, so these getters alone cannot tell the
    // two apart.
    EXPECT_FALSE(settings.getBooleanValueByName(QStringLiteral("none")));
}

TEST_F(ConfigBaseServiceTest, StoredFormsAndTheirReadings) {
    settings.setIntegerValueByName(QStringLiteral("int"), -7);
    EXPECT_EQ(raw(QStringLiteral("int")), QStringLiteral("-7"));
    EXPECT_EQ(settings.getIntegerValueByName(QStringLiteral("int")), -7);
    // The largest 32-bit int. A detour through float would round it to 2147483648, so this also
    // shows that integers keep all their digits.
    settings.setIntegerValueByName(QStringLiteral("int"), 2147483647);
    EXPECT_EQ(settings.getIntegerValueByName(QStringLiteral("int")), 2147483647);

    // Floats are stored with six significant digits: 1234567 becomes 1.23457e+06, which is
    // 1234570, so larger or finer values lose digits. The same rounding turns 0.1f, in fact about
    // 0.1000000015, into a plain 0.1.
    const struct { float value; const char* text; } floats[] = {
        {0.1f, "0.1"}, {0.5f, "0.5"}, {1234567.0f, "1.23457e+06"}, {-2.25f, "-2.25"}, {0.0f, "0"},
    };
    for (const auto& f : floats) {
        settings.setFloatValueByName(QStringLiteral("float"), f.value);
        EXPECT_EQ(raw(QStringLiteral("float")), QString::fromLatin1(f.text)) << f.text;
    }
    // 0.5 is exact in binary and short in decimal, so the exact comparison after the round trip is
    // fair.
    settings.setFloatValueByName(QStringLiteral("float"), 0.5f);
    EXPECT_EQ(settings.getFloatValueByName(QStringLiteral("float")), 0.5f);

    settings.setBooleanValueByName(QStringLiteral("bool"), true);
    EXPECT_EQ(raw(QStringLiteral("bool")), QStringLiteral("1"));
    EXPECT_TRUE(settings.getBooleanValueByName(QStringLiteral("bool")));
    settings.setBooleanValueByName(QStringLiteral("bool"), false);
    EXPECT_EQ(raw(QStringLiteral("bool")), QStringLiteral("0"));
    EXPECT_FALSE(settings.getBooleanValueByName(QStringLiteral("bool")));
}

TEST_F(ConfigBaseServiceTest, TextsReadAsNumbersAndBooleans) {
    // A number must fill the whole text: "12abc" gives 0, not 12, and "2.5" is 0 as an integer but
    // 2.5 as a float. A boolean is true for the exact text "1" alone, so "01" reads as integer 1
    // and yet as false.
    const struct { const char* text; int integer; float real; bool boolean; } cases[] = {
        {"12abc", 0, 0.0f, false}, {"-7", -7, -7.0f, false}, {"1", 1, 1.0f, true},
        {"01", 1, 1.0f, false},    {"true", 0, 0.0f, false}, {"0", 0, 0.0f, false},
        {"2.5", 0, 2.5f, false},   {"0x10", 0, 0.0f, false},
    };
    for (const auto& c : cases) {
        settings.setStringValueByName(QStringLiteral("v"), QString::fromLatin1(c.text));
        EXPECT_EQ(settings.getIntegerValueByName(QStringLiteral("v")), c.integer) << c.text;
        EXPECT_EQ(settings.getFloatValueByName(QStringLiteral("v")), c.real) << c.text;
        EXPECT_EQ(settings.getBooleanValueByName(QStringLiteral("v")), c.boolean) << c.text;
    }
}

TEST_F(ConfigBaseServiceTest, EmptyValueAndEmptyNameRules) {
    settings.setStringValueByName(QStringLiteral("text"), QStringLiteral("kept"));
    // Both an empty and a null text are tried, since QString tells them apart by isNull. Neither
    // erases the value; removal goes through deleteValueByName.
    settings.setStringValueByName(QStringLiteral("text"), QString(""));
    settings.setStringValueByName(QStringLiteral("text"), QString());
    EXPECT_EQ(settings.getStringValueByName(QStringLiteral("text")), QStringLiteral("kept"));

    settings.setIntegerValueByName(QString(), 5);
    settings.setIntegerValueByName(QString(""), 5);
    settings.setBooleanValueByName(QString(), true);
    settings.setFloatValueByName(QString(""), 1.5f);
    // The one row is "text", so none of the four writes without a name has landed.
    EXPECT_EQ(store.count(), 1);

    settings.deleteValueByName(QString());
    EXPECT_EQ(settings.getStringValueByName(QStringLiteral("text")), QStringLiteral("kept"));
    settings.deleteValueByName(QStringLiteral("text"));
    EXPECT_EQ(settings.getStringValueByName(QStringLiteral("text")), QString());
    EXPECT_EQ(store.count(), 0);
}

// Texts set together: an empty one is ignored as one set alone, a changed
// one replaces the stored text, an unchanged one stays.
TEST_F(ConfigBaseServiceTest, TextsSetTogether) {
    settings.setStringValueByName(QStringLiteral("kept"), QStringLiteral("same"));
    settings.setStringValueByName(QStringLiteral("changed"), QStringLiteral("old"));
    settings.setStringValueByName(QStringLiteral("emptied"), QStringLiteral("stays"));
    settings.setStringValues({{QStringLiteral("kept"), QStringLiteral("same")},
                              {QStringLiteral("changed"), QStringLiteral("new")},
                              {QStringLiteral("emptied"), QString()},
                              {QStringLiteral("added"), QStringLiteral("here")}});
    const std::pair<const char*, const char*> expected[] = {
        {"kept", "same"}, {"changed", "new"}, {"emptied", "stays"}, {"added", "here"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(raw(QString::fromLatin1(name)), QString::fromLatin1(value));
    // Three names from before plus "added". Replacing "changed" made no second row, and the
    // ignored empty text removed none.
    EXPECT_EQ(store.count(), 4);
}

TEST_F(ConfigBaseServiceTest, ResetSwitchesOwnerAndGroup) {
    settings.setStringValueByName(QStringLiteral("name"), QStringLiteral("first group"));
    // A reset moves later calls to another pair and leaves the rows of the earlier one in place,
    // as the reads further down show.
    settings.reset(QStringLiteral("42"), QStringLiteral("1001"));
    EXPECT_EQ(settings.getStringValueByName(QStringLiteral("name")), QString());
    settings.setStringValueByName(QStringLiteral("name"), QStringLiteral("book group"));
    // Same group as at the start but another owner, so the empty result comes from the owner
    // alone.
    settings.reset(QStringLiteral("-1"), QStringLiteral("userConfig"));
    EXPECT_EQ(settings.getStringValueByName(QStringLiteral("name")), QString());
    settings.reset(QStringLiteral("42"), QStringLiteral("userConfig"));
    EXPECT_EQ(settings.getStringValueByName(QStringLiteral("name")), QStringLiteral("first group"));
    EXPECT_EQ(store.getValue(QStringLiteral("42"), QStringLiteral("1001"), QStringLiteral("name")),
              QStringLiteral("book group"));
}
