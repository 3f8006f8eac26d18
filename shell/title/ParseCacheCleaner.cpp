#include "shell/title/ParseCacheCleaner.h"

#include "core/parse/pipeline/ParseSegmentPlan.h"
#include "reader/engine/open/ReaderClientService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Removes the entry and, for a real folder, everything in it; a link is
// unlinked. False when anything stays.
bool removeEntry(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir()) return QFile::remove(path);
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool removed = true;
    for (const QString& name : names) removed = removeEntry(path + QLatin1Char('/') + name) && removed;
    return QDir().rmdir(path) && removed;
}

// The names a book's parse files carry in the cache folder: the stem of its
// parse result and block data, its parse's segment parts, and the folder of
// its converted chapters.
QSet<QString> namesOf(const QStringList& books) {
    QSet<QString> names;
    for (const QString& book : books) {
        const QString stem = QString::fromStdString(ReaderClientService::cacheStem(book.toStdString()));
        for (const QString& base : {stem, QFileInfo(book).completeBaseName()}) {
            if (base.isEmpty()) continue;
            const QString second = QStringLiteral("b_") + base + QStringLiteral(".cache");
            names << base << base + QStringLiteral(".p") << QStringLiteral("a_") + base + QStringLiteral(".cache")
                  << second;
            // A parse still running writes its later segments beside "b_".
            for (int segment = 2; segment < ParseSegmentPlan::MaxSegments; ++segment)
                names << QString::fromStdString(ParseSegmentPlan::partPath(second.toStdString(), segment));
        }
    }
    return names;
}

}  // namespace

ParseCacheCleaner::Result ParseCacheCleaner::clear(const QString& libraryBase, const QString& folder,
                                                   const QStringList& keptBooks) {
    Result result;
    const QString base = QDir::cleanPath(libraryBase);
    const QString cache = QDir::cleanPath(base + QLatin1Char('/') + folder);
    // An unset library folder would make the cache folder one below the root.
    if (libraryBase.trimmed().isEmpty() || QDir(base).isRoot() || QDir(cache).isRoot() || cache == base ||
        !cache.startsWith(base + QLatin1Char('/'))) {
        result.refused = true;
        return result;
    }
    const QSet<QString> kept = namesOf(keptBooks);
    const QStringList names =
        QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (kept.contains(name)) {
            ++result.kept;
            continue;
        }
        if (!removeEntry(cache + QLatin1Char('/') + name)) result.failed.append(name);
    }
    return result;
}
