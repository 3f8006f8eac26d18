/*
 * Empties a folder depth first: deleteFile calls itself on a sub-folder before removing it,
 * because rmdir takes only empty folders.
 */
#include "app/foundation/util/FileCommonService.h"

#include "app/foundation/util/PathJoinService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FileCommonService::FileCommonService() : QObject(nullptr) {}

void FileCommonService::deleteFile(const QString& dir) {
    const QStringList names = QDir(dir).entryList();
    for (const QString& name : names) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) continue;
        const QString path = PathJoinService::join(dir, name);
        const QFileInfo info(path);
        // isDir follows links, so without the second test the recursion would empty a linked
        // folder elsewhere.
        if (info.isDir() && !info.isSymLink()) {
            deleteFile(path);
            QDir().rmdir(path);
        } else {
            QFile::remove(path);
        }
    }
}
