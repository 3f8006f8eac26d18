#pragma once

#include <QString>

// The process-wide folders and files of the application. AppConfigService
// fills them and the table classes read the database file from here, so the
// database base does not depend on the settings that are themselves stored in
// the database. Guarded: the base folder may change while other threads read.
class AppPaths {
public:
    static QString databaseFilePath();
    static void setDatabaseFilePath(const QString& path);
    // The base (library) folder.
    static QString basePath();
    static void setBasePath(const QString& path);
    // Book files, relative to the base folder.
    static QString filePath();
    static void setFilePath(const QString& path);
    // Thumbnails, relative to the base folder.
    static QString thumbnailPath();
    static void setThumbnailPath(const QString& path);
    // Parse caches, relative to the base folder.
    static QString bookCachePath();
    static void setBookCachePath(const QString& path);
};
