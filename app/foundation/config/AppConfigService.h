#pragma once

#include "app/foundation/config/FontEntity.h"

#include <QList>
#include <QMap>
#include <QString>

#include <vector>

class BookTableInterface;
class ConfigBaseService;
class FileEntity;

// Where the application keeps its data: the configuration folder
// "$HOME/.lumenary/" with the database file "data", and the base (library)
// folder with its book-file, thumbnail and parse-cache folders and the log
// file. Moves the data of older layouts once. The paths are process-wide;
// read them through the static getters once init() has run.
class AppConfigService {
public:
    static const QString PathPrefix;

    // The font lists of the shelf and the reading window. No lock: filled at
    // start-up and by the account code, read on the UI thread afterwards. The
    // lists own their entries; the map finds the user's entries by md5 file name.
    static std::vector<FontEntity*> SystemTypeFaceVector;
    static QList<FileEntity*> UserTypeFaceVector;
    static QMap<QString, FileEntity*> UserTypeFaceMap;
    // Deletes the entries and empties the lists and the map.
    static void clearFontLists();

    // Sets the database path and moves an old database file there. bookTable
    // (not owned, used by init() only) converts the stored book paths on the
    // first run; without one nothing is converted.
    explicit AppConfigService(BookTableInterface* bookTable = nullptr);
    ~AppConfigService();
    AppConfigService(const AppConfigService&) = delete;
    AppConfigService& operator=(const AppConfigService&) = delete;

    // Creates the settings table when missing, loads the settings and sets up
    // the base folder and its subfolders; the first run stores the base folder
    // and converts stored book paths.
    void init();

    static QString getDatabasePath();
    // The base folder, ending with a separator.
    static QString getBasePath();
    // "reader/bp/", relative to the base folder.
    static QString getFilePath();
    // "reader/btp/", relative to the base folder.
    static QString getThumbnailPath();
    // "/reader/bookdata/", relative to the base folder.
    static QString getBookCachePath();
    // "$HOME/.lumenary/", created user-only when missing.
    static QString getConfigBasePath();
    static QString getLogFilePath();
    static QString getOSName();
    // Display name of a platform code the server stores with a book.
    static QString getFromName(const QString& code);

    // Stores the folder (an empty one is not stored) and caches it even when empty.
    void saveLastSelectFilePath(const QString& path);
    QString getLastSelectFilePath() const;
    // Stores the base folder and makes it the current one.
    void setUserDataPath(const QString& path);
    void saveInitStatus();
    bool isDatabaseInited() const;

    static QString getWindowsUserFileBasePath();
    // The configuration folder's text, without creating it.
    static QString getOtherOSUserFileBasePath();
    static QString getDatabaseOldPath();
    // Turns stored absolute book and cover paths under the configuration
    // folder into paths relative to the base folder ("/reader/bp/a.epub").
    void updateBookPathRelative();

private:
    void initBasePath();
    // Windows only: moves the library to the Windows base folder and the
    // database back; false when the old library could not be moved.
    bool moveLibraryToWindowsBase(const QString& newBase);
    static QString relativeToConfigFolder(const QString& path, const QString& configFolder);

    bool inited = false;
    QString lastSelectFilePath;
    const QString isInitedKey;
    const QString lastSelectFilePathKey;
    const QString userFilePathKey;
    ConfigBaseService* settings;
    BookTableInterface* bookTable;
};
