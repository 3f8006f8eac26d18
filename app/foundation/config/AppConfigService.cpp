/*
 * Works out the folders of the application, publishes them through AppPaths and stores the base
 * folder as a setting in the database. Construction comes first: it fixes the database path and
 * opens the settings store on it. init() then reads the settings and creates the subfolders. An
 * empty stored base folder marks a first run, which chooses the folder and converts stored book
 * paths. The path getters read AppPaths, so they give the chosen folders only after these two
 * steps.
 */
#include "app/foundation/config/AppConfigService.h"

#include "app/foundation/config/AppPaths.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/db/BookTableInterface.h"
#include "app/foundation/db/ConfigDBService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/system/SystemService.h"
#include "app/foundation/util/PathJoinService.h"
#include "app/foundation/util/ProcessState.h"
#include "app/foundation/util/UserOnlyFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The Windows folder moves run only in a Windows build: a test that makes the
// system name "WINDOWS" elsewhere must not move the library into a relative
// folder "c:\.lumenary" of the working directory.
#ifdef Q_OS_WIN
constexpr bool kWindowsBuild = true;
#else
constexpr bool kWindowsBuild = false;
#endif

// Owner and group under which init() reads and writes these settings, apart from any user's own
// rows.
const QString kAppUser = QStringLiteral("app");
const QString kAppGroup = QStringLiteral("appConfig");
}  // namespace

const QString AppConfigService::PathPrefix = QStringLiteral(".lumenary");
std::vector<FontEntity*> AppConfigService::SystemTypeFaceVector;
QList<FileEntity*> AppConfigService::UserTypeFaceVector;
QMap<QString, FileEntity*> AppConfigService::UserTypeFaceMap;
// The comma expression makes the registration an initialiser, so it takes place during static
// initialisation, with no call from elsewhere.
static const bool fontListsReset = (ProcessState::registerReset(&AppConfigService::clearFontLists), true);

// The map is only emptied: its pointers refer to entries the user list has already deleted, and
// deleting them again would free them twice.
void AppConfigService::clearFontLists() {
    qDeleteAll(SystemTypeFaceVector);
    SystemTypeFaceVector.clear();
    qDeleteAll(UserTypeFaceVector);
    UserTypeFaceVector.clear();
    UserTypeFaceMap.clear();
}

AppConfigService::AppConfigService(BookTableInterface* bookTable)
    : isInitedKey(QStringLiteral("isInited")),
      lastSelectFilePathKey(QStringLiteral("lastSelectFilePath")),
      userFilePathKey(QStringLiteral("UserFilePathKey")),
      settings(nullptr),
      bookTable(bookTable) {
    const QString configFolder = getConfigBasePath();
    const QString databaseFile = PathJoinService::join(configFolder, QStringLiteral("data"));
    AppPaths::setDatabaseFilePath(databaseFile);

    const QString oldDatabase = getDatabaseOldPath();
    // The old file moves only while no new one exists, so a database already in use is kept. This
    // must come before the settings store is used, or the store could create a fresh file and
    // block the move.
    if (QFileInfo::exists(oldDatabase) && !QFileInfo::exists(databaseFile)) QDir().rename(oldDatabase, databaseFile);

    // Folders and database files of older versions were made with the default
    // modes; the database holds the sign-in token.
    UserOnlyFiles::makeFolder(configFolder);
    if (QFileInfo::exists(databaseFile)) UserOnlyFiles::makeFile(databaseFile);

    settings = new ConfigBaseService(databaseFile);
}

AppConfigService::~AppConfigService() {
    delete settings;
}

void AppConfigService::init() {
    // The table must exist before the first-run reads, or the first run's
    // setting is lost and its moves and conversions run again next time.
    settings->init();
    // Until this call the store has an empty owner and group, so the reads below would look up the
    // wrong rows.
    settings->reset(kAppUser, kAppGroup);
    inited = settings->getBooleanValueByName(isInitedKey);
    lastSelectFilePath = settings->getStringValueByName(lastSelectFilePathKey);
    // On a first run nothing is stored and this sets an empty path, which is what initBasePath()
    // tests for.
    AppPaths::setBasePath(settings->getStringValueByName(userFilePathKey));
    initBasePath();

    const QString separator = SystemService::getSeparator();
    const QString basePath = AppPaths::basePath();
    AppPaths::setFilePath(QStringLiteral("reader") + separator + QStringLiteral("bp") + separator);
    // mkpath creates missing parents and succeeds when the folder already exists, so this is
    // repeated at every start.
    QDir().mkpath(PathJoinService::join(basePath, AppPaths::filePath()));
    AppPaths::setThumbnailPath(QStringLiteral("reader") + separator + QStringLiteral("btp") + separator);
    QDir().mkpath(PathJoinService::join(basePath, AppPaths::thumbnailPath()));
    AppPaths::setBookCachePath(QStringLiteral("/reader/bookdata/"));
    QDir().mkpath(PathJoinService::join(basePath, AppPaths::bookCachePath()));
}

// Runs its body once: setUserDataPath() stores the chosen folder, and the next start finds it and
// returns on the first line. The configuration folder is the default, replaced only when the
// Windows move succeeds.
void AppConfigService::initBasePath() {
    if (!AppPaths::basePath().isEmpty()) return;
    QString basePath = getOtherOSUserFileBasePath();
    if (kWindowsBuild && getOSName() == SystemService::Windows) {
        const QString windowsBase = getWindowsUserFileBasePath();
        if (moveLibraryToWindowsBase(windowsBase)) basePath = windowsBase;
    }
    setUserDataPath(basePath);
    updateBookPathRelative();
}

// Renames the whole configuration folder, then puts the database back where it was. With no old
// folder there is nothing to rename and the method carries on.
bool AppConfigService::moveLibraryToWindowsBase(const QString& newBase) {
    const QString oldBase = getOtherOSUserFileBasePath();
    // A plain move does not cross drives: when it fails the library stays in
    // the configuration folder and remains the base folder.
    if (QFileInfo::exists(oldBase) && !QDir().rename(oldBase, newBase)) return false;
    // The rename took the configuration folder away, so it is created again here; without it the
    // database would have no folder to return to.
    getConfigBasePath();
    // The database went along with the library, but the settings store and AppPaths still hold its
    // former path.
    QDir().rename(PathJoinService::join(newBase, QStringLiteral("data")), getDatabasePath());
    return true;
}

QString AppConfigService::getDatabasePath() {
    return AppPaths::databaseFilePath();
}

QString AppConfigService::getBasePath() {
    return AppPaths::basePath();
}

QString AppConfigService::getFilePath() {
    return AppPaths::filePath();
}

QString AppConfigService::getThumbnailPath() {
    return AppPaths::thumbnailPath();
}

QString AppConfigService::getBookCachePath() {
    return AppPaths::bookCachePath();
}

QString AppConfigService::getConfigBasePath() {
    const QString folder = getOtherOSUserFileBasePath();
    if (!QFileInfo::exists(folder)) UserOnlyFiles::makeFolder(folder);
    return folder;
}

// The closing separator matters to relativeToConfigFolder(): it keeps a sibling such as
// ".lumenary2" from matching as a prefix, and it becomes the first character of the relative path.
QString AppConfigService::getOtherOSUserFileBasePath() {
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return PathJoinService::join(home, PathPrefix) + SystemService::getSeparator();
}

QString AppConfigService::getWindowsUserFileBasePath() {
    return QStringLiteral("c:\\") + PathPrefix;
}

// Goes through getConfigBasePath(), so asking for this path also creates the configuration folder
// when it is missing.
QString AppConfigService::getDatabaseOldPath() {
    const QString separator = SystemService::getSeparator();
    return PathJoinService::join(getConfigBasePath(),
                             QStringLiteral("reader") + separator + QStringLiteral("bp") + separator
                                 + QStringLiteral("book"));
}

QString AppConfigService::getLogFilePath() {
    return PathJoinService::join(AppPaths::basePath(), QStringLiteral("Lumenary.log"));
}

QString AppConfigService::getOSName() {
    return SystemService::getOSName();
}

QString AppConfigService::getFromName(const QString& code) {
    static const QMap<QString, QString> names{
        {QStringLiteral("ANDROID_PHONE"), QStringLiteral("Android")},
        {QStringLiteral("IOS_PHONE"), QStringLiteral("iPhone")},
        {QStringLiteral("WINDOWS"), QStringLiteral("Windows")},
        {QStringLiteral("MAC"), QStringLiteral("Mac")},
        {QStringLiteral("IOS_PAD"), QStringLiteral("iPad")},
        {QStringLiteral("ANDROID_PAD"), QStringLiteral("AndroidPad")},
        // Deliberately the same name as ANDROID_PAD.
        {QStringLiteral("WEB"), QStringLiteral("AndroidPad")},
    };
    return names.value(code, QStringLiteral("未知"));
}

// An empty path changes only the cached value, as the settings store skips empty texts; the next
// start loads the earlier folder again.
void AppConfigService::saveLastSelectFilePath(const QString& path) {
    settings->setStringValueByName(lastSelectFilePathKey, path);
    lastSelectFilePath = path;
}

QString AppConfigService::getLastSelectFilePath() const {
    return lastSelectFilePath;
}

// With an empty path the stored folder stays while the current one becomes empty, so callers
// should pass a real folder.
void AppConfigService::setUserDataPath(const QString& path) {
    settings->setStringValueByName(userFilePathKey, path);
    AppPaths::setBasePath(path);
}

// Leaves the cached flag alone: isDatabaseInited() goes on reporting what init() read, and the
// change shows at the next start.
void AppConfigService::saveInitStatus() {
    settings->setBooleanValueByName(isInitedKey, true);
}

bool AppConfigService::isDatabaseInited() const {
    return inited;
}

// With the folder "/home/u/.lumenary/" (18 characters), "/home/u/.lumenary/reader/bp/a.epub" is
// cut from index 17 and gives "/reader/bp/a.epub". A path outside the folder comes back exactly as
// stored, without its separators collapsed.
QString AppConfigService::relativeToConfigFolder(const QString& path, const QString& configFolder) {
    const QString collapsed = PathJoinService::collapseSeparators(path);
    if (!collapsed.startsWith(configFolder)) return path;
    // From the folder's final separator on, so the result begins with "/".
    return collapsed.mid(configFolder.size() - 1);
}

void AppConfigService::updateBookPathRelative() {
    if (!bookTable) return;
    const QString configFolder = getOtherOSUserFileBasePath();
    QList<QObject*>* rows = bookTable->loadAll();
    for (QObject* row : *rows) {
        auto* entity = qobject_cast<FileEntity*>(row);
        if (!entity) continue;
        const QString bookPath = relativeToConfigFolder(entity->bookPath, configFolder);
        const QString coverPath =
            entity->coverPath.isEmpty() ? entity->coverPath : relativeToConfigFolder(entity->coverPath, configFolder);
        // A path that is already relative does not begin with the configuration folder, so
        // converted rows are skipped and a repeated run changes nothing.
        if (bookPath == entity->bookPath && coverPath == entity->coverPath) continue;
        entity->bookPath = bookPath;
        entity->coverPath = coverPath;
        bookTable->updateBookByUserId(entity, entity->userId);
    }
    // The list and its rows belong to this method, including rows that were skipped above.
    qDeleteAll(*rows);
    delete rows;
}
