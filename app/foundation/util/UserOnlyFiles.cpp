/*
 * Makes folders and files that are then narrowed to their owner; an empty path or a failed
 * creation returns false before any permission changes.
 */
#include "app/foundation/util/UserOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
const QFile::Permissions kUserOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QFile::Permissions kUserOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
}

bool UserOnlyFiles::makeFolder(const QString& path) {
    if (path.isEmpty()) return false;
    if (!QDir().mkpath(path)) return false;
    // mkpath also succeeds for a folder already there, so an old one is narrowed too; parents made
    // on the way keep their default mode.
    QFile::setPermissions(path, kUserOnlyFolder);
    return true;
}

bool UserOnlyFiles::makeFile(const QString& path) {
    if (path.isEmpty()) return false;
#ifdef Q_OS_UNIX
    // Created with its final mode, so the file is never readable by others,
    // not even for a moment.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    file.close();
#endif
    // The mode passed at creation has no effect on an existing file, which gets its mode here.
    QFile::setPermissions(path, kUserOnlyFile);
    return QFileInfo(path).isFile();
}
