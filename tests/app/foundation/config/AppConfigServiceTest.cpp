/*
 * Checks how the application finds and prepares its folders, with HOME pointed at a temporary
 * folder for each test. Constructing AppConfigService moves an old database into place, and init
 * then settles the base folder, creates the reader folders below it and, on a first run, makes
 * stored book paths relative. The chosen base is written to the database, which is how a later
 * service knows that the first run is over. Paths are read back through static getters, while
 * FakeBookTable records how often books were loaded and which were updated.
 */
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/db/ConfigDBService.h"
#include "app/foundation/system/SystemService.h"
#include "tests/support/qt/FakeBookTable.h"
#include "tests/support/qt/OSNameOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The rights that must all be missing from a user-only file or folder; masking with this has to
// give an empty set.
const QFile::Permissions kGroupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                         | QFile::WriteOther | QFile::ExeOther;

// Every test starts with a home folder of its own.
class AppConfigServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousHome = qgetenv("HOME");
        // Must happen before a service is built, because the configuration folder is looked up
        // under HOME.
        qputenv("HOME", home.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("HOME", previousHome); }

    // Ends in a slash, as the base path does, so the two can be compared directly and names
    // appended.
    QString config() const { return home.path() + QStringLiteral("/.lumenary/"); }
    // Reads the setting from the database through a separate object, so it shows what was stored
    // and not what a service remembers.
    QString storedBasePath() {
        return ConfigDBService(config() + QStringLiteral("data"))
            .getValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("UserFilePathKey"));
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        // Opening a file for writing does not create its folders, so they are made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Gives empty bytes for a file that cannot be opened, the same as for an empty one.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Deletes the folder when the fixture is destroyed, which is after TearDown has put HOME back.
    QTemporaryDir home;
    QByteArray previousHome;
};

}  // namespace

TEST_F(AppConfigServiceTest, FirstRunSetsUpTheConfigurationFolderAsBase) {
    FakeBookTable books;
    AppConfigService service(&books);
    // Known before init has run, since it follows from HOME alone.
    EXPECT_EQ(AppConfigService::getDatabasePath(), config() + QStringLiteral("data"));
    service.init();

    EXPECT_EQ(AppConfigService::getBasePath(), config());
    EXPECT_EQ(storedBasePath(), config());
    EXPECT_EQ(AppConfigService::getFilePath(), QStringLiteral("reader/bp/"));
    EXPECT_EQ(AppConfigService::getThumbnailPath(), QStringLiteral("reader/btp/"));
    // This path starts with a slash and the two above do not; the checks hold each to its exact
    // form.
    EXPECT_EQ(AppConfigService::getBookCachePath(), QStringLiteral("/reader/bookdata/"));
    EXPECT_EQ(AppConfigService::getLogFilePath(), config() + QStringLiteral("Lumenary.log"));
    EXPECT_EQ(AppConfigService::getConfigBasePath(), config());
    for (const char* folder : {"reader/bp", "reader/btp", "reader/bookdata"})
        EXPECT_TRUE(QFileInfo(config() + QLatin1String(folder)).isDir()) << folder;
    EXPECT_EQ(books.loads, 1);
    EXPECT_FALSE(service.isDatabaseInited());

    // The folder and the database hold the sign-in token: user-only.
    EXPECT_EQ(QFileInfo(config()).permissions() & kGroupOrOther, QFile::Permissions());
    EXPECT_EQ(QFileInfo(config() + QStringLiteral("data")).permissions() & kGroupOrOther, QFile::Permissions());
}

TEST_F(AppConfigServiceTest, SecondRunFindsTheSettingAndConvertsNothing) {
    FakeBookTable books;
    books.rows = {{QStringLiteral("7"), 1, config() + QStringLiteral("reader/bp/a.epub"), QString()}};
    // Counts as the first run: it stores the base folder and converts the one row present.
    AppConfigService(&books).init();
    ASSERT_EQ(books.updates.size(), 1);
    // A path written absolute after the first run stays as it is.
    books.rows.append({QStringLiteral("7"), 2, config() + QStringLiteral("reader/bp/b.epub"), QString()});

    AppConfigService second(&books);
    second.init();
    // Both counts stay at 1: with the setting found, the second run does not even load the books,
    // so the absolute path added in between survives.
    EXPECT_EQ(books.loads, 1);
    EXPECT_EQ(books.updates.size(), 1);
    EXPECT_EQ(books.rows[0].bookPath, QStringLiteral("/reader/bp/a.epub"));
    EXPECT_EQ(books.rows[1].bookPath, config() + QStringLiteral("reader/bp/b.epub"));
    EXPECT_EQ(AppConfigService::getBasePath(), config());
}

TEST_F(AppConfigServiceTest, StoredBookPathsBecomeRelativeToTheBase) {
    const QString c = config();
    // Doubled slashes must not hide that the file lies under the configuration folder; this path
    // becomes /reader/bp/b.epub.
    const QString doubled = home.path() + QStringLiteral("//.lumenary//reader//bp/b.epub");
    FakeBookTable books;
    // Rows 3 and 7 lie outside the folder and keep their text, doubled slash included. Row 4 is
    // relative already. In row 5 only the book path is shortened, as its cover is elsewhere. Row 6
    // holds the folder's path in the middle, after /copy, and must stay whole, because only a
    // match at the start counts.
    books.rows = {
        {QStringLiteral("7"), 1, c + QStringLiteral("reader/bp/a.epub"), c + QStringLiteral("reader/btp/a.png")},
        {QStringLiteral("8"), 2, doubled, QString()},
        {QStringLiteral("7"), 3, QStringLiteral("/elsewhere/c.epub"), QStringLiteral("/elsewhere/c.png")},
        {QStringLiteral("-1"), 4, QStringLiteral("/reader/bp/d.epub"), QString()},
        {QStringLiteral("7"), 5, c + QStringLiteral("reader/bp/e.epub"), QStringLiteral("/elsewhere//e.png")},
        {QStringLiteral("7"), 6, QStringLiteral("/copy") + c + QStringLiteral("f.epub"), QString()},
        {QStringLiteral("9"), 7, QStringLiteral("/outside//g.epub"), QString()},
    };
    AppConfigService service(&books);
    service.init();

    const QStringList bookPaths = {
        QStringLiteral("/reader/bp/a.epub"), QStringLiteral("/reader/bp/b.epub"), QStringLiteral("/elsewhere/c.epub"),
        QStringLiteral("/reader/bp/d.epub"), QStringLiteral("/reader/bp/e.epub"),
        QStringLiteral("/copy") + c + QStringLiteral("f.epub"), QStringLiteral("/outside//g.epub"),
    };
    const QStringList coverPaths = {
        QStringLiteral("/reader/btp/a.png"), QString(), QStringLiteral("/elsewhere/c.png"), QString(),
        QStringLiteral("/elsewhere//e.png"), QString(), QString(),
    };
    for (int i = 0; i < books.rows.size(); ++i) {
        EXPECT_EQ(books.rows[i].bookPath, bookPaths[i]) << "row " << i;
        EXPECT_EQ(books.rows[i].coverPath, coverPaths[i]) << "row " << i;
    }
    // Only the rows under the configuration folder are written, each under its own user.
    const QList<QPair<int, QString>> expected = {
        {1, QStringLiteral("7")}, {2, QStringLiteral("8")}, {5, QStringLiteral("7")}};
    EXPECT_EQ(books.updates, expected);
}

TEST_F(AppConfigServiceTest, OldDatabaseIsMovedOnlyWhenNoneExists) {
    const QString oldPath = config() + QStringLiteral("reader/bp/book");
    EXPECT_EQ(AppConfigService::getDatabaseOldPath(), oldPath);
    writeFile(oldPath, "old database");
    { AppConfigService service; }
    // Init was not called, so the move is the work of the constructor.
    EXPECT_FALSE(QFileInfo::exists(oldPath));
    EXPECT_EQ(readFile(config() + QStringLiteral("data")), QByteArray("old database"));

    // A database is in place by now, so a second old file must be left where it is and must not
    // overwrite the current one.
    writeFile(oldPath, "older still");
    { AppConfigService service; }
    EXPECT_EQ(readFile(oldPath), QByteArray("older still"));
    EXPECT_EQ(readFile(config() + QStringLiteral("data")), QByteArray("old database"));
}

TEST_F(AppConfigServiceTest, StoredBaseFolderIsKept) {
    QTemporaryDir library;
    {
        AppConfigService service;
        service.init();
        service.setUserDataPath(library.path() + QStringLiteral("/"));
    }
    FakeBookTable books;
    AppConfigService service(&books);
    service.init();
    EXPECT_EQ(AppConfigService::getBasePath(), library.path() + QStringLiteral("/"));
    // A base folder is stored already, so this is no first run and no book path is converted, even
    // though the folder is not the default one.
    EXPECT_EQ(books.loads, 0);
    EXPECT_TRUE(QFileInfo(library.path() + QStringLiteral("/reader/bp")).isDir());
    EXPECT_TRUE(QFileInfo(library.path() + QStringLiteral("/reader/bookdata")).isDir());
    // The log follows the chosen base folder and does not stay in the configuration folder.
    EXPECT_EQ(AppConfigService::getLogFilePath(), library.path() + QStringLiteral("/Lumenary.log"));
}

TEST_F(AppConfigServiceTest, WindowsNameMovesNothingOnThisSystem) {
    // Changes only the reported name, while the files still go to the system the test runs on.
    OSNameOverride windows(SystemService::Windows);
    EXPECT_EQ(AppConfigService::getOSName(), QStringLiteral("WINDOWS"));
    EXPECT_EQ(AppConfigService::getWindowsUserFileBasePath(), QStringLiteral("c:\\.lumenary"));
    AppConfigService service;
    service.init();
    EXPECT_EQ(AppConfigService::getBasePath(), config());
    // Where there are no drive letters this is an ordinary relative name, so it would turn up in
    // the working directory if init had used the Windows path.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("c:\\.lumenary")));
    EXPECT_TRUE(QFileInfo(config() + QStringLiteral("reader/bp")).isDir());
}

TEST_F(AppConfigServiceTest, LastChosenFolderIsCachedEvenWhenEmpty) {
    {
        AppConfigService service;
        service.init();
        EXPECT_EQ(service.getLastSelectFilePath(), QString());
        service.saveLastSelectFilePath(QStringLiteral("/books/新"));
        EXPECT_EQ(service.getLastSelectFilePath(), QStringLiteral("/books/新"));
        // The empty choice holds for this service only. The next one reads /books/新 again, so the
        // empty text did not replace the stored one.
        service.saveLastSelectFilePath(QString());
        EXPECT_EQ(service.getLastSelectFilePath(), QString());
        // Seen by the next service, which reports the database as initialised; a first run alone
        // does not set this.
        service.saveInitStatus();
    }
    AppConfigService service;
    service.init();
    EXPECT_EQ(service.getLastSelectFilePath(), QStringLiteral("/books/新"));
    EXPECT_TRUE(service.isDatabaseInited());
}

// Codes are matched with their case, so "MAC" has a name and "mac" is unknown. "WEB" shares the
// name of the Android pad, and an empty code counts as unknown.
TEST(AppConfigServiceNames, PlatformCodesAndTheirDisplayNames) {
    const struct { const char* code; QString name; } cases[] = {
        {"ANDROID_PHONE", QStringLiteral("Android")}, {"IOS_PHONE", QStringLiteral("iPhone")},
        {"WINDOWS", QStringLiteral("Windows")},       {"MAC", QStringLiteral("Mac")},
        {"IOS_PAD", QStringLiteral("iPad")},          {"ANDROID_PAD", QStringLiteral("AndroidPad")},
        {"WEB", QStringLiteral("AndroidPad")},        {"mac", QStringLiteral("未知")},
        {"", QStringLiteral("未知")},                 {"LINUX", QStringLiteral("未知")},
    };
    for (const auto& c : cases) EXPECT_EQ(AppConfigService::getFromName(QString::fromLatin1(c.code)), c.name) << c.code;
}
