/*
 * Checks a reader's settings for one user and one book, first in memory and then through the
 * database table behind them. Setters change the object at once and save through the thread pool
 * it was given, so a stored value may be read back only after that pool has drained. The store
 * fixture wraps this in reload(), which waits, builds a new object and loads it, while storeRaw()
 * and rawValue() go past the settings class to the stored text. That way the tests pin down both
 * the values callers see and the exact text in the table.
 */
#include "reader/engine/config/ConfigCoreService.h"

#include "app/foundation/config/ConfigBaseService.h"
#include "tests/support/qt/TestDatabase.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(ConfigCoreServiceMemoryTest, StressColoursByKind) {
    QThreadPool pool;
    ConfigCoreService settings("7", "42", &pool);
    settings.setStressColor(StressUnderline, "#111111");
    settings.setStressColor(StressHighlight, "#222222");
    settings.setStressColor(StressHighlightNote, "#333333");
    settings.setStressColor(StressWaveLine, "#444444");  // no colour of its own

    EXPECT_EQ(settings.getStressColor(StressHighlight), "#222222");
    EXPECT_EQ(settings.getStressColor(StressHighlightNote), "#333333");
    // Kinds other than the two highlights share the underline colour, and setting the wave line's
    // colour above did not change it.
    for (StressType other : {StressUnderline, StressBookmark, StressWaveLine, StressSearchHit})
        EXPECT_EQ(settings.getStressColor(other), "#111111") << other;
    // The key is user, book and the kind's number, joined by underscores; it is also the name
    // under which the colour is stored.
    EXPECT_EQ(settings.makeStressColorKey(StressHighlightNote), "7_42_5");
}

TEST(ConfigCoreServiceMemoryTest, FontNameFallsBackToTheDefaultFont) {
    QThreadPool pool;
    ConfigCoreService settings("7", "42", &pool);
    // Until the window hands in the application's font, the reading face is
    // the installed CJK-capable system face.
    EXPECT_EQ(settings.getFontName(), "WenQuanYi Micro Hei");
    // QFontInfo names the face that was really matched, so this fails if the font is not installed
    // and Qt substitutes another.
    EXPECT_EQ(QFontInfo(QFont(settings.getFontName())).family(), "WenQuanYi Micro Hei");
    QFont chinese(settings.getFontName());
    // U+4E2D is a common Chinese character; a face without it could not show Chinese text.
    EXPECT_TRUE(QFontMetrics(chinese).inFont(QChar(0x4E2D)));
    settings.setDefaultFontName("Application Face");
    EXPECT_EQ(settings.getFontName(), "Application Face");
    settings.setFontName("Noto Serif");
    // Empty and null names are ignored, so the chosen face stays. A chosen name in turn wins over
    // the default one.
    settings.setFontName("");
    settings.setFontName(QString());
    EXPECT_EQ(settings.getFontName(), "Noto Serif");
}

TEST(ConfigCoreServiceMemoryTest, InstanceIsTheNewestLivingSettings) {
    QThreadPool pool;
    ConfigCoreService first("7", "1", &pool);
    EXPECT_EQ(ConfigCoreService::getInstance(), &first);
    {
        ConfigCoreService second("7", "2", &pool);
        EXPECT_EQ(ConfigCoreService::getInstance(), &second);
    }
    // The newest one is gone: nothing dangles.
    EXPECT_EQ(ConfigCoreService::getInstance(), nullptr);
}

}  // namespace

namespace {

// Reading settings on the application database of the test's own HOME.
class ConfigCoreServiceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table has to be there before a settings object loads from it or saves to it.
        ConfigBaseService table(ConfigCoreService::dataBaseName());
        table.init();
    }

    // A fresh settings object of the same user and book, loaded from the table.
    std::unique_ptr<ConfigCoreService> reload(const QString& userId = "7", const QString& book = "42") {
        // Lets saves queued by earlier settings objects land before the new one loads. This covers
        // the fixture's pool only; a test with a pool of its own must wait for that one first.
        pool.waitForDone();
        auto settings = std::make_unique<ConfigCoreService>(userId, book, &pool);
        settings->loadParameter();
        return settings;
    }

    // Writes a row the way another version of the program may have left it.
    void storeRaw(const QString& name, const QString& value, const QString& userId = "7", const QString& book = "42") {
        // Goes past the setters, so text they would not write can be stored too. It does not wait
        // for the pool: a save of the same name still in the queue could overwrite the row
        // afterwards.
        ConfigBaseService raw(ConfigCoreService::dataBaseName());
        // Selects the user and book that the next read or write applies to.
        raw.reset(userId, book);
        raw.setStringValueByName(name, value);
    }

    QString rawValue(const QString& name, const QString& userId = "7", const QString& book = "42") {
        // Without the wait, a value just set might still be in the queue and the old text would be
        // read.
        pool.waitForDone();
        ConfigBaseService raw(ConfigCoreService::dataBaseName());
        raw.reset(userId, book);
        return raw.getStringValueByName(name);
    }

    TestDatabase database;
    // Declared after the database and so destroyed before it. QThreadPool's destructor waits for
    // its tasks, which lets late saves finish while the database still exists.
    QThreadPool pool;
};

TEST_F(ConfigCoreServiceStoreTest, FirstOpenGetsTheDefaults) {
    auto settings = reload();
    // No font name is stored yet, so getFontName() falls back to the name given here.
    settings->setDefaultFontName("Default Face");
    EXPECT_EQ(settings->getStyleName(), "4");
    EXPECT_EQ(settings->getTextSize(), 18);
    EXPECT_EQ(settings->getLineSpace(), LineSpaceMiddle);
    EXPECT_EQ(settings->getPageNum(), PageIndexService::DoublePage);
    EXPECT_EQ(settings->getSelectedMenuEntry(), "Follow");
    EXPECT_TRUE(settings->getLeftPanelStauts());
    EXPECT_EQ(settings->getLeftPanelWidth(), 0);
    EXPECT_TRUE(settings->getReadAreaSepLineStauts());
    EXPECT_EQ(settings->getSeachHistory(), "");
    EXPECT_EQ(settings->getFontName(), "Default Face");
    EXPECT_EQ(settings->getStressLastUpdateTimes(), 0);
    // A negative size tells the caller that no window size was saved.
    EXPECT_EQ(settings->getReaderWindowSize(), QSize(-1, -1));
    for (StressType type : {StressUnderline, StressHighlight, StressHighlightNote, StressBookmark})
        EXPECT_EQ(settings->getStressColor(type), "#fdbebe");
}

TEST_F(ConfigCoreServiceStoreTest, StoredTextsLoadAsTheirSettings) {
    struct Case {
        QString name;
        QString stored;
        std::function<void(ConfigCoreService&)> check;
    };
    // The rows stay in the table from one case to the next, so a check should look at nothing but
    // the setting its own case stores, or one that no earlier case has touched. Text that is no
    // number gives the default, as "big" gives 18, and a negative width becomes 0. A window size
    // is width, dash, height: "1024" lacks the second part, and "-1--1" is the unset size -1 by -1
    // written in that form.
    const std::vector<Case> cases = {
        {"pageNum", "1", [](ConfigCoreService& s) { EXPECT_EQ(s.getPageNum(), PageIndexService::SinglePage); }},
        {"pageNum", "2", [](ConfigCoreService& s) { EXPECT_EQ(s.getPageNum(), PageIndexService::DoublePage); }},
        {"LeftPanelStauts", "2", [](ConfigCoreService& s) { EXPECT_FALSE(s.getLeftPanelStauts()); }},
        {"LeftPanelStauts", "1", [](ConfigCoreService& s) { EXPECT_TRUE(s.getLeftPanelStauts()); }},
        {"LeftPanelStauts", "-1", [](ConfigCoreService& s) { EXPECT_FALSE(s.getLeftPanelStauts()); }},
        {"LeftPanelWidth", "380", [](ConfigCoreService& s) { EXPECT_EQ(s.getLeftPanelWidth(), 380); }},
        {"LeftPanelWidth", "-40", [](ConfigCoreService& s) { EXPECT_EQ(s.getLeftPanelWidth(), 0); }},
        {"ReaderWindowSize", "1024-768", [](ConfigCoreService& s) { EXPECT_EQ(s.getReaderWindowSize(), QSize(1024, 768)); }},
        {"ReaderWindowSize", "1024", [](ConfigCoreService& s) { EXPECT_EQ(s.getReaderWindowSize(), QSize(-1, -1)); }},
        {"ReaderWindowSize", "-1--1", [](ConfigCoreService& s) { EXPECT_EQ(s.getReaderWindowSize(), QSize(-1, -1)); }},
        {"ReadAreaSepLineStauts", "0", [](ConfigCoreService& s) { EXPECT_FALSE(s.getReadAreaSepLineStauts()); }},
        {"ReadAreaSepLineStauts", "1", [](ConfigCoreService& s) { EXPECT_TRUE(s.getReadAreaSepLineStauts()); }},
        {"textSize", "26", [](ConfigCoreService& s) { EXPECT_EQ(s.getTextSize(), 26); }},
        {"textSize", "big", [](ConfigCoreService& s) { EXPECT_EQ(s.getTextSize(), 18); }},
        {"lineSpace", "10", [](ConfigCoreService& s) { EXPECT_EQ(s.getLineSpace(), LineSpaceMore); }},
        {"StressLastUpdateTimes", "1765000000123", [](ConfigCoreService& s) { EXPECT_EQ(s.getStressLastUpdateTimes(), 1765000000123LL); }},
        {"SelectedMenuEntryKey", "Right", [](ConfigCoreService& s) { EXPECT_EQ(s.getSelectedMenuEntry(), "Right"); }},
        {"7_42_3", "#00ff00", [](ConfigCoreService& s) {
             EXPECT_EQ(s.getStressColor(StressHighlight), "#00ff00");
             // The stored colour belongs to kind 3 alone; the underline keeps the default.
             EXPECT_EQ(s.getStressColor(StressUnderline), "#fdbebe");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + "=" + c.stored).toStdString());
        // Written before reload(), because the table is read when the settings are loaded.
        storeRaw(c.name, c.stored);
        auto settings = reload();
        c.check(*settings);
    }
}

TEST_F(ConfigCoreServiceStoreTest, EverySetterPersistsThroughThePool) {
    {
        auto settings = reload();
        // Each value set in this block differs from its default, so a save that got lost would
        // come back as the default and fail below.
        settings->setTextSize(24);
        settings->setLineSpace(LineSpaceLess);
        settings->setFontName("Noto Serif");
        settings->setPageNum(PageIndexService::SinglePage);
        settings->setStyleName("2");
        settings->setSelectedMenuEntry("Right");
        settings->setStressLastUpdateTimes(1765000000999LL);
        settings->setLeftPanelStauts(false);
        settings->setLeftPanelWidth(412);
        settings->setReadAreaSepLineStauts(false);
        settings->setSeachHistory("alpha|beta");
        settings->setReaderWindowSize(QSize(1280, 900));
        settings->setStressColor(StressHighlightNote, "#123456");
        // The settings object goes before its saves have run: they land all the same.
    }
    auto loaded = reload();
    EXPECT_EQ(loaded->getTextSize(), 24);
    EXPECT_EQ(loaded->getLineSpace(), LineSpaceLess);
    EXPECT_EQ(loaded->getFontName(), "Noto Serif");
    EXPECT_EQ(loaded->getPageNum(), PageIndexService::SinglePage);
    EXPECT_EQ(loaded->getStyleName(), "2");
    EXPECT_EQ(loaded->getSelectedMenuEntry(), "Right");
    EXPECT_EQ(loaded->getStressLastUpdateTimes(), 1765000000999LL);
    EXPECT_FALSE(loaded->getLeftPanelStauts());
    EXPECT_EQ(loaded->getLeftPanelWidth(), 412);
    EXPECT_FALSE(loaded->getReadAreaSepLineStauts());
    EXPECT_EQ(loaded->getSeachHistory(), "alpha|beta");
    EXPECT_EQ(loaded->getReaderWindowSize(), QSize(1280, 900));
    EXPECT_EQ(loaded->getStressColor(StressHighlightNote), "#123456");
    // The stored forms other versions read.
    EXPECT_EQ(rawValue("pageNum"), "1");
    // The two flags write false differently: "2" for the left panel, "0" for the separator line.
    // Using one code for both would change what a stored row means.
    EXPECT_EQ(rawValue("LeftPanelStauts"), "2");
    EXPECT_EQ(rawValue("ReadAreaSepLineStauts"), "0");
    EXPECT_EQ(rawValue("ReaderWindowSize"), "1280-900");
    EXPECT_EQ(rawValue("7_42_5"), "#123456");
}

TEST_F(ConfigCoreServiceStoreTest, TwoSettersBackToBackBothPersist) {
    QThreadPool held;
    // With several threads the two saves may overlap; neither may wipe out the other's value.
    held.setMaxThreadCount(4);
    auto settings = std::make_unique<ConfigCoreService>("7", "42", &held);
    settings->setTextSize(30);
    settings->setStyleName("5");
    // reload() waits for the fixture's pool, not for this one.
    held.waitForDone();
    auto loaded = reload();
    EXPECT_EQ(loaded->getTextSize(), 30);
    EXPECT_EQ(loaded->getStyleName(), "5");
}

TEST_F(ConfigCoreServiceStoreTest, TheLastValueSetStaysWhenSavesRunInParallel) {
    QThreadPool wide;
    wide.setMaxThreadCount(4);
    auto settings = std::make_unique<ConfigCoreService>("7", "42", &wide);
    // 62 setter calls, with four threads free to finish saves out of order. The last round sets 40
    // and, as 40 is even, the single page. If the save from round 39 landed last, the size would
    // be 39 or the page double.
    for (int size = 10; size <= 40; ++size) {
        settings->setTextSize(size);
        settings->setPageNum(size % 2 == 0 ? PageIndexService::SinglePage : PageIndexService::DoublePage);
    }
    wide.waitForDone();
    auto loaded = reload();
    EXPECT_EQ(loaded->getTextSize(), 40);
    EXPECT_EQ(loaded->getPageNum(), PageIndexService::SinglePage);
}

TEST_F(ConfigCoreServiceStoreTest, HiddenSpineAndEmptiedSearchHistorySurviveAReload) {
    {
        auto settings = reload();
        // The default is true, so a stored false that was taken for a missing value would come
        // back as true.
        settings->setReadAreaSepLineStauts(false);
        settings->setSeachHistory("alpha|beta");
    }
    {
        auto settings = reload();
        EXPECT_FALSE(settings->getReadAreaSepLineStauts());
        // The empty text has to replace the stored one. If it were skipped as nothing to save, the
        // next load would bring back "alpha|beta".
        settings->setSeachHistory("");
    }
    auto loaded = reload();
    EXPECT_FALSE(loaded->getReadAreaSepLineStauts());
    EXPECT_EQ(loaded->getSeachHistory(), "");
}

TEST_F(ConfigCoreServiceStoreTest, UsersAndBooksKeepTheirOwnSettings) {
    {
        // Three users share book 42 and user 7 has two books, so both halves of the key are needed
        // to keep the sizes apart.
        auto guest = reload("-1", "42");
        guest->setTextSize(20);
        auto other = reload("7", "43");
        other->setTextSize(22);
        // The quotes and the semicolon would break an SQL statement put together from plain text;
        // the id has to work as an ordinary value.
        auto quoted = reload("o'neil \"x\";", "42");
        quoted->setTextSize(28);
    }
    EXPECT_EQ(reload("-1", "42")->getTextSize(), 20);
    EXPECT_EQ(reload("7", "43")->getTextSize(), 22);
    EXPECT_EQ(reload("o'neil \"x\";", "42")->getTextSize(), 28);
    // Nothing was saved for this pair, so it still has the default size; another number would mean
    // that a neighbour's setting leaked in.
    EXPECT_EQ(reload("7", "42")->getTextSize(), 18);
}

}  // namespace
