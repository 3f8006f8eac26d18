/*
 * Answers file queries through Qt and stat, and writes through QTFileOutputStream.
 * createInstance() hands the object to FSManager::install; the overrides hold no state, and
 * several return a fixed answer whatever the path.
 */
#include "app/foundation/hook/QTFSManager.h"

#include "app/foundation/hook/QTFileOutputStream.h"
#include "core/foundation/io/DirectoryService.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cstdint>

void QTFSManager::createInstance() {
    FSManager* previous = FSManager::install(new QTFSManager());
    // The cast gives null for a manager of another kind, and deleting null does nothing, so such a
    // manager is left alive.
    delete dynamic_cast<QTFSManager*>(previous);
}

std::string QTFSManager::resolveSymlink(const std::string& path) const { return path; }

std::unique_ptr<OutputStream> QTFSManager::createOutputStream(const std::string& path) const {
    return std::make_unique<QTFileOutputStream>(path);
}

FileInfo QTFSManager::fileInfo(const std::string& path) const {
    FileInfo info;
    const QFileInfo file(QString::fromStdString(path));
    // QFileInfo follows symbolic links, so a link whose target is gone also returns here with the
    // fields as FileInfo initialises them.
    if (!file.exists()) return info;
    info.exists = true;
    info.isDirectory = file.isDir();
    info.size = static_cast<std::uint64_t>(file.size());
    // Seconds since the epoch straight from the file system: QFileInfo's
    // time goes through the local time zone and back on every call.
    struct stat status;
    // When stat fails, as for a file removed since the check above, lastModified keeps its initial
    // value while exists stays true.
    if (::stat(path.c_str(), &status) == 0) info.lastModified = static_cast<std::uint32_t>(status.st_mtime);
    return info;
}

std::string QTFSManager::fileNameDelimiter() const { return "?"; }

// No root is a null pointer rather than an empty directory, so test the result before using it.
std::unique_ptr<DirectoryService> QTFSManager::rootDirectory() const { return nullptr; }

std::string QTFSManager::rootDirectoryPath() const { return std::string(); }

std::string QTFSManager::parentPath(const std::string&) const { return std::string(); }

bool QTFSManager::canRemoveFile(const std::string&) const { return true; }

std::string QTFSManager::getUserHomeDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString();
}

std::string QTFSManager::getCurrentWorkingDir() const { return QDir::currentPath().toStdString(); }
