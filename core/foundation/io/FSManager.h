#pragma once

#include "core/foundation/io/FileInfo.h"

#include <atomic>
#include <memory>
#include <string>

class DirectoryService;
class InputStream;
class OutputStream;

// The core's file-system hook. Exactly one manager answers per process: the
// one installed by the host, or a default UnixFSManager until then. Its
// operations keep no state, so any thread may call them at the same time.
//
// Installing: at start-up, before the first book is opened, the host calls
// install(manager), typically with a manager made with new, and keeps it
// installed for the whole run. The smart-pointer factories hand every stream
// and directory to its caller, so nothing made by a manager outlives it.
// Removing: install(nullptr) restores the default and returns the host's
// manager for it to delete; deleteInstance() does both in one call for a
// manager made with new whose ownership the host has handed over. Neither is
// meant for a moment when parse threads run.
class FSManager {
public:
    virtual ~FSManager() = default;

    // The installed manager, or the default one; never null.
    static FSManager* Instance();
    // Makes manager the answer of Instance() (null restores the default) and
    // returns the one it replaces. The caller keeps ownership and must keep it
    // alive while installed. Meant for start-up and tests, not for swapping
    // while other threads work.
    static FSManager* install(FSManager* manager);
    // Deletes the installed manager (made with new, owned by nobody else) and
    // restores the default; does nothing when none is installed.
    static void deleteInstance();

    virtual std::string resolveSymlink(const std::string& path) const = 0;
    // Makes path absolute and clean, in place.
    virtual void normalizeRealPath(std::string& path) const = 0;
    // A new, not yet opened stream over a plain file.
    virtual std::unique_ptr<InputStream> createPlainInputStream(const std::string& path) const = 0;
    // A new, not yet opened stream that appends to the file.
    virtual std::unique_ptr<OutputStream> createOutputStream(const std::string& path) const = 0;
    virtual std::unique_ptr<DirectoryService> createPlainDirectory(const std::string& path) const = 0;
    // A directory object for a directory still to be made.
    virtual std::unique_ptr<DirectoryService> createNewDirectory(const std::string& path) const = 0;
    virtual FileInfo fileInfo(const std::string& path) const = 0;
    // True when the file was removed.
    virtual bool removeFile(const std::string& path) const = 0;
    virtual std::string convertFilenameToUtf8(const std::string& name) const = 0;
    virtual std::string mimeType(const std::string& path) const = 0;
    // Position of the delimiter between an archive path and an entry name, or -1.
    virtual int findArchiveFileNameDelimiter(const std::string& path) const = 0;
    // The archive-entry delimiter as a one-character string.
    virtual std::string fileNameDelimiter() const = 0;
    // The directory separator.
    virtual std::string dirDelimiter() const = 0;
    // May be null when the manager offers no root directory.
    virtual std::unique_ptr<DirectoryService> rootDirectory() const = 0;
    virtual std::string rootDirectoryPath() const = 0;
    virtual std::string parentPath(const std::string& path) const = 0;
    virtual bool canRemoveFile(const std::string& path) const = 0;

    // The archive delimiter's position when there is one; otherwise the last
    // character of path that occurs in fileNameDelimiter(); -1 when none.
    int findLastFileNameDelimiter(const std::string& path) const;
    // Normalises an archive path and its entry name separately, in place.
    void normalize(std::string& path) const;

private:
    static std::atomic<FSManager*> ourInstance;
};
