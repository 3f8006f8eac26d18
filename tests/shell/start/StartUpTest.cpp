/*
 * Runs the start-up job on a HOME of its own and checks what it leaves behind: the database and
 * its tables, the page template, the log, the font list and the stored settings. A case first puts
 * rows or files under that HOME if it needs them, then calls startUp(), which returns once the
 * pool is idle, and reads the results back from disk, from the services or from static members.
 * The request settings are static and outlive a case, so the cases about addresses reload or
 * forget them at their end. The last case needs no HOME and works on the process environment
 * alone.
 */
#include "tests/shell/start/StartUpFixture.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/config/FontEntity.h"
#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/ReaderNetworkSettings.h"
#include "app/foundation/log/QTLogService.h"
#include "app/foundation/record/FileEntity.h"
#include "hub/AppService.h"
#include "library/db/BookDatabase.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "shell/main/ResourceService.h"
#include "shell/start/ApplicationRun.h"
#include "shell/start/ServerAddresses.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <sys/stat.h>

namespace {
// A file that cannot be opened gives an empty array, just as an empty file does, so a caller that
// must tell the two apart checks the size or looks for some text.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The assertion leaves only this helper, which has to return void for it; the calling case
    // goes on after a failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The file's mode bits as the system stores them.
unsigned modeOf(const QString& path) {
    // Masking with 0777 drops the file type: a regular file stored as 0100600 gives 0600. A failed
    // stat gives 0, which no expected mode here equals.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

QStringList tables(const QString& databaseFile) {
    QStringList names;
    {
        // A connection name of its own keeps this look into the file from replacing the default
        // connection of the process.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("startup_test"));
        db.setDatabaseName(databaseFile);
        if (db.open()) names = db.tables();
    }
    // Qt wants no QSqlDatabase object left on a connection when it is removed, hence the block
    // above, which ends db first. The list of names is a value and outlives it.
    QSqlDatabase::removeDatabase(QStringLiteral("startup_test"));
    return names;
}
}  // namespace

TEST_F(StartUpTest, AnEmptyHomeGetsTablesTemplateLogAndTheEngineDatabase) {
    startUp();

    // The fixture's lambda is connected without a context object, so it runs directly in the
    // thread that emits the signal. No event loop is needed, and the count is final once the pool
    // has finished.
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(builder->appService()->getFontName(), "WenQuanYi Micro Hei") << "the application font";
    EXPECT_EQ(builder->appService()->getQThreadPool()->maxThreadCount(), 5);
    const QString database = AppConfigService::getDatabasePath();
    EXPECT_EQ(database, homePath() + "/.lumenary/data");
    for (const char* table : {"config", "user", "book", "Category", "BookTask"})
        EXPECT_TRUE(tables(database).contains(table)) << table;
    // The reading engine holds the database name in its own service, so the start has to hand it
    // the same path the application uses.
    EXPECT_EQ(ConfigCoreService::dataBaseName(), database);

    const QString templ = builder->appService()->getResourceService()->getXhtmlTemplete();
    EXPECT_EQ(templ, homePath() + "/.lumenary/xhtml.temp");
    const QString text = QString::fromUtf8(readAll(templ));
    EXPECT_TRUE(text.startsWith(R"(<?xml version="1.0" encoding="utf-8"?>)")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"(xmlns="http://www.w3.org/1999/xhtml")"));
    EXPECT_TRUE(text.contains(R"(xml:lang="zh-CN")"));
    EXPECT_TRUE(text.contains("application/xhtml+xml; charset=utf-8"));
    EXPECT_TRUE(text.contains("text-indent"));
    EXPECT_TRUE(text.endsWith("<body>")) << "the chapter's content follows directly";

    EXPECT_TRUE(QFileInfo::exists(AppConfigService::getLogFilePath()));
    EXPECT_EQ(modeOf(AppConfigService::getLogFilePath()), 0600u);
}

// The program holds its messages until the job starts the log, as its run
// does: the job's own steps before that reach the log, not the terminal.
TEST_F(StartUpTest, TheStartsMessagesGoToTheLogNotToTheTerminal) {
    // The path is static and may still name an earlier case's log; emptying it lets this case
    // begin as a process that has not started its log.
    QTLogService::LogFilePath.clear();
    testing::internal::CaptureStderr();
    QTLogService::holdUntilStarted();
    startUp();
    const std::string printed = testing::internal::GetCapturedStderr();
    // The message handler belongs to the whole process. Passing null puts Qt's default one back,
    // so later cases do not write through the one installed here.
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(printed, "");
    const QString log = QString::fromUtf8(readAll(AppConfigService::getLogFilePath()));
    // An empty terminal alone could also mean that the messages were lost, so one that the job
    // writes is looked for in the log.
    EXPECT_TRUE(log.contains(" xhtml.temp copy to " + homePath() + "/.lumenary/xhtml.temp ")) << log.toStdString();
}

TEST_F(StartUpTest, ALaterStartKeepsTheTemplateAndReplacesTheLog) {
    startUp();
    const QString templ = builder->appService()->getResourceService()->getXhtmlTemplete();
    const QString logPath = AppConfigService::getLogFilePath();
    writeFile(templ, "the user's own template");
    writeFile(logPath, "last run's line\n");
    // This gives mode 0604, readable by others. The 0600 expected below therefore shows that the
    // second start sets the mode itself and does not inherit it from the old file.
    QFile::setPermissions(logPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

    // The builder is kept, so this run uses the same services with a new job, and finishes goes
    // from 1 to 2.
    startUp();

    EXPECT_EQ(finishes, 2);
    EXPECT_EQ(readAll(templ), "the user's own template");
    EXPECT_FALSE(readAll(logPath).contains("last run's line"));
    EXPECT_EQ(modeOf(logPath), 0600u);
}

TEST_F(StartUpTest, StoredAbsolutePathsAreRelocatedOnTheFirstStart) {
    // A database of an older version: book rows with absolute paths in the
    // configuration folder, and no settings yet.
    builder = std::make_unique<AppServiceBuilder>();
    // The builder exists before the rows are saved and startUp() does not make another, so the
    // rows are in place when the job runs.
    BookDatabase books;
    books.init();
    const QString config = homePath() + "/.lumenary/";
    FileEntity kept, moved;
    kept.bookId = 1;
    kept.userId = "7";
    // This path is already relative to the configuration folder. Its double slash has to survive,
    // which shows that a row without the folder's prefix is not rewritten.
    kept.bookPath = "/reader/bp//a.epub";
    moved.bookId = 2;
    moved.userId = "8";
    // The folder's prefix goes and the double slash shrinks to one:
    // HOME/.lumenary/reader/bp//b.epub becomes /reader/bp/b.epub. The cover path is treated the
    // same way, and the row belongs to another user than the first one.
    moved.bookPath = config + "reader/bp//b.epub";
    moved.coverPath = config + "reader/btp//b.png";
    ASSERT_TRUE(books.saveBookByUserId(&kept, kept.userId));
    ASSERT_TRUE(books.saveBookByUserId(&moved, moved.userId));

    startUp();

    QList<QObject*>* rows = books.loadAll();
    // Keyed by book id, so the checks do not depend on the order in which the rows are loaded.
    QMap<int, QPair<QString, QString>> paths;
    for (QObject* row : *rows) {
        auto* entity = qobject_cast<FileEntity*>(row);
        paths[entity->bookId] = {entity->bookPath, entity->coverPath};
    }
    // The caller owns both the entities and the list, and deletes them separately. The paths were
    // copied into the map before this.
    qDeleteAll(*rows);
    delete rows;
    EXPECT_EQ(paths[1].first, "/reader/bp//a.epub");
    EXPECT_EQ(paths[2].first, "/reader/bp/b.epub");
    EXPECT_EQ(paths[2].second, "/reader/btp/b.png");
}

// An earlier version kept the cloud store's key pair in the settings; no
// client may hold it, so the start drops it and keeps the rest.
TEST_F(StartUpTest, TheStoresKeyPairAnEarlierVersionKeptIsDroppedAtTheStart) {
    builder = std::make_unique<AppServiceBuilder>();
    {
        // The inner block ends this settings object before the job works on the same database.
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.init();
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        settings.setStringValueByName(QStringLiteral("CloudAccessKey"), QStringLiteral("access-key"));
        settings.setStringValueByName(QStringLiteral("CloudSecretKey"), QStringLiteral("secret-key"));
        settings.setStringValueByName(QStringLiteral("CloudBucket"), QStringLiteral("bucket"));
        // An unrelated setting in the same group: it must still be there afterwards, so emptying
        // the whole group would not pass.
        settings.setStringValueByName(CloudSettings::UploadHostKey, QStringLiteral("https://upload.example"));
    }

    startUp();

    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    for (const char* name : {"CloudAccessKey", "CloudSecretKey", "CloudBucket"})
        EXPECT_TRUE(settings.getStringValueByName(QLatin1String(name)).isEmpty()) << name;
    EXPECT_EQ(settings.getStringValueByName(CloudSettings::UploadHostKey), QStringLiteral("https://upload.example"));
}

// The start-up job reads the request settings of the home it starts: the
// window's first request finds them read, whatever was read before.
TEST_F(StartUpTest, TheRequestSettingsAreReadByTheStartUpJob) {
    builder = std::make_unique<AppServiceBuilder>();
    const auto storeBase = [](const QString& base) {
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.init();
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        settings.setStringValueByName(NetworkSettings::ApiBaseUrlKey, base);
    };
    // An empty address is stored and read in first, and only then is the real one stored. Without
    // a fresh read by the job, apiBaseUrl() would still answer with the empty address.
    storeBase(QString());
    NetworkSettings::reload();
    storeBase(QStringLiteral("https://api.example/app"));

    startUp();

    EXPECT_EQ(NetworkSettings::apiBaseUrl(), QStringLiteral("https://api.example/app"));
    // The value read in is static and would outlive this home, so it is emptied again for the
    // cases that follow.
    storeBase(QString());
    NetworkSettings::reload();
}

// The addresses --server writes are read at their first use, not read back
// as they are written: what is stored by then is what each reads.
TEST_F(StartUpTest, ServerAddressesAreReadAtTheirFirstUse) {
    ASSERT_TRUE(ServerAddresses::pointAllAt(QStringLiteral("http://127.0.0.1:9/")));
    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    EXPECT_EQ(settings.getStringValueByName(CloudSettings::UploadHostKey), QStringLiteral("http://127.0.0.1:9/upload"));
    // Each key is paired with the function that reads it. The keys are bound by reference, so they
    // are not copied.
    const std::pair<const QString&, QString (*)()> cases[] = {
        {NetworkSettings::ApiBaseUrlKey, &NetworkSettings::apiBaseUrl},
        {CloudSettings::UploadHostKey, &CloudSettings::uploadHost},
        {ReaderNetworkSettings::NoteBaseUrlKey, &ReaderNetworkSettings::noteBaseUrl}};
    for (const auto& [key, read] : cases) {
        settings.setStringValueByName(key, QStringLiteral("https://later.example"));
        EXPECT_EQ(read(), QStringLiteral("https://later.example")) << key.toStdString();
    }
    // The next case reads its own home's.
    NetworkSettings::forget();
    CloudSettings::forget();
    ReaderNetworkSettings::forget();
}

// Every start through scripts/run.sh names the same root: the second start
// finds its addresses stored and commits nothing (no write, no journal sync
// before the splash); another root replaces them.
TEST_F(StartUpTest, ServerAddressesStoredAlreadyAreNotWrittenAgain) {
    ASSERT_TRUE(ServerAddresses::pointAllAt(QStringLiteral("http://127.0.0.1:9/")));
    const QString file = AppConfigService::getDatabasePath();
    // SQLite counts the file's committed changes in bytes 24-27 of its header.
    const auto changes = [&file] {
        QFile database(file);
        // Reading 28 bytes and dropping the first 24 leaves the four bytes of the counter. A file
        // that cannot be opened gives none, which the size check below catches, as two empty
        // results would compare equal.
        return database.open(QIODevice::ReadOnly) ? database.read(28).mid(24) : QByteArray();
    };
    const QByteArray first = changes();
    ASSERT_EQ(first.size(), 4) << file.toStdString();
    // The same root without its final slash: it leads to the same addresses, so nothing is
    // committed and the counter stays.
    ASSERT_TRUE(ServerAddresses::pointAllAt(QStringLiteral("http://127.0.0.1:9")));
    EXPECT_EQ(changes(), first);

    ASSERT_TRUE(ServerAddresses::pointAllAt(QStringLiteral("http://127.0.0.1:10")));
    // The counter does move when an address changes, which gives the equality above its meaning.
    EXPECT_NE(changes(), first);
    ConfigBaseService settings(file);
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    EXPECT_EQ(settings.getStringValueByName(ReaderNetworkSettings::TranslationBaseUrlKey),
              QStringLiteral("http://127.0.0.1:10/translate"));
    EXPECT_EQ(settings.getStringValueByName(NetworkSettings::ApiBaseUrlKey), QStringLiteral("http://127.0.0.1:10/app"));
    NetworkSettings::forget();
    CloudSettings::forget();
    ReaderNetworkSettings::forget();
}

TEST_F(StartUpTest, TheFontListComesFromTheInjectedFamilies) {
    // STLiti is in both lists and must be shown once. The families with a display name of their
    // own come first, then the others under their family names, in the order they were given: Noto
    // Sans CJK SC from the first list, DejaVu Sans from the second.
    startUp({{"STLiti", "Noto Sans CJK SC"}, {"DejaVu Sans", "STLiti", "Adobe Heiti Std"}});

    QStringList shown;
    for (const FontEntity* font : AppConfigService::SystemTypeFaceVector)
        shown << font->displayName + "=" + font->familyName;
    EXPECT_EQ(shown, QStringList({"华文隶书=STLiti", "Adobe 黑体 =Adobe Heiti Std", "Noto Sans CJK SC=Noto Sans CJK SC",
                                  "DejaVu Sans=DejaVu Sans"}));
}

// The program leaves the window system's OpenGL out on X, which its raster
// painting never needs, unless the environment names an integration.
TEST(ApplicationEnvironmentTest, OpenGlIsLeftOutOnXUnlessTheEnvironmentAsksForIt) {
    const QByteArray kept = qgetenv("QT_XCB_GL_INTEGRATION");
    // A variable set to an empty value differs from one that is not set, so this is kept beside
    // the value and decides how the environment is put back.
    const bool wasSet = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    qunsetenv("QT_XCB_GL_INTEGRATION");
    ApplicationRun::prepareEnvironment();
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    ApplicationRun::prepareEnvironment();
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_glx"));
    if (wasSet) {
        qputenv("QT_XCB_GL_INTEGRATION", kept);
    } else {
        qunsetenv("QT_XCB_GL_INTEGRATION");
    }
}
