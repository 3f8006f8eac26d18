/*
 * Keeps one set of path texts for the whole process behind a single read-write lock. Each getter
 * and setter names its field by a member pointer and passes it to a shared helper that takes the
 * lock.
 */
#include "app/foundation/config/AppPaths.h"

#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

namespace {
struct Paths {
    QReadWriteLock lock;
    QString databaseFile;
    QString base;
    QString files;
    QString thumbnails;
    QString bookCache;
};

// Created at first use, so code running during static initialisation can call it too.
Paths& paths() {
    static Paths instance;
    return instance;
}

// The text is copied while the lock is held, so a later write cannot alter what the caller
// received.
QString read(const QString Paths::*member) {
    QReadLocker locker(&paths().lock);
    return paths().*member;
}

void write(QString Paths::*member, const QString& value) {
    QWriteLocker locker(&paths().lock);
    paths().*member = value;
}
}  // namespace

QString AppPaths::databaseFilePath() { return read(&Paths::databaseFile); }
void AppPaths::setDatabaseFilePath(const QString& path) { write(&Paths::databaseFile, path); }
QString AppPaths::basePath() { return read(&Paths::base); }
void AppPaths::setBasePath(const QString& path) { write(&Paths::base, path); }
QString AppPaths::filePath() { return read(&Paths::files); }
void AppPaths::setFilePath(const QString& path) { write(&Paths::files, path); }
QString AppPaths::thumbnailPath() { return read(&Paths::thumbnails); }
void AppPaths::setThumbnailPath(const QString& path) { write(&Paths::thumbnails, path); }
QString AppPaths::bookCachePath() { return read(&Paths::bookCache); }
void AppPaths::setBookCachePath(const QString& path) { write(&Paths::bookCache, path); }
