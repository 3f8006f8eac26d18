/*
 * Keeps one process-wide table of digests, keyed by absolute path and guarded by a mutex. A
 * request reads the file's content only when its size or modification time differs from the
 * remembered entry.
 */
#include "library/import/FileHashCache.h"

#include "app/foundation/util/FileMD5Service.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {
struct Entry {
    qint64 size = -1;
    qint64 modified = 0;
    QString md5;
};
QMutex mutex;
QHash<QString, Entry> entries;
}  // namespace

QString FileHashCache::md5(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return QString();
    const QString key = info.absoluteFilePath();
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    {
        QMutexLocker lock(&mutex);
        const auto found = entries.constFind(key);
        if (found != entries.constEnd() && found->size == size && found->modified == modified) return found->md5;
    }
    // Hashed with the mutex released, so a long read does not hold up lookups of other files.
    const QString digest = FileMD5Service().md5file(key);
    if (!digest.isEmpty()) {
        QMutexLocker lock(&mutex);
        entries.insert(key, Entry{size, modified, digest});
    }
    return digest;
}
