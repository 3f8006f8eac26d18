/*
 * Answers path and file questions through POSIX calls and creates the Unix stream and folder
 * objects. normalizeRealPath first makes a path absolute from the home or working folder, then
 * leaves the folding to FileUtil. Two separators are in play: ":" sets an archive entry apart from
 * its archive and "/" divides folders, and parentPath tries them in that order.
 */
#include "core/foundation/io/UnixFSManager.h"

#include "core/foundation/io/FileUtil.h"
#include "core/foundation/io/UnixFSDir.h"
#include "core/foundation/io/UnixFileInputStream.h"
#include "core/foundation/io/UnixFileOutputStream.h"
#include "core/foundation/text/StringService.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readEnvironment(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Read once per process; both threads of a parse may ask at once.
const std::string& homeFolder()
{
    // Initialising a local static is thread-safe; a later change of the variable goes unnoticed.
    static const std::string home = readEnvironment("HOME");
    return home;
}

const std::string& workingFolder()
{
    static const std::string pwd = readEnvironment("PWD");
    return pwd;
}

// The folder holding path on disk (by "/", whatever the archive delimiter).
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "book" gives ".", "/book" gives "/" and "/a/book" gives "/a".
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string UnixFSManager::resolveSymlink(const std::string& path) const
{
    char resolved[PATH_MAX];
    // realpath fails when a part of the path does not exist, for instance; the caller then gets
    // its path back unchanged.
    if (realpath(path.c_str(), resolved) == nullptr) {
        return path;
    }
    return resolved;
}

void UnixFSManager::normalizeRealPath(std::string& path) const
{
    if (path.empty()) {
        path = getCurrentWorkingDir();
    } else if (path[0] != '/') {
        // Only the "~" character is replaced: with home "/home/u", "~/x" becomes "/home/u/x". A
        // form such as "~name" is not looked up and stays relative.
        if (path == "~" || path.compare(0, 2, "~/") == 0) {
            path.replace(0, 1, getUserHomeDir());
        } else if (path[0] != '~') {
            path = getCurrentWorkingDir() + "/" + path;
        }
    }
    // The size test keeps "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // Keeping the root means extra ".." segments in an absolute path stop at "/".
    FileUtil::foldParentSegments(path, true);
    FileUtil::collapseDotsAndSlashes(path);
}

std::unique_ptr<InputStream> UnixFSManager::createPlainInputStream(const std::string& path) const
{
    return std::make_unique<UnixFileInputStream>(path);
}

std::unique_ptr<OutputStream> UnixFSManager::createOutputStream(const std::string& path) const
{
    return std::make_unique<UnixFileOutputStream>(path);
}

std::unique_ptr<DirectoryService> UnixFSManager::createPlainDirectory(const std::string& path) const
{
    return std::make_unique<UnixFSDir>(path);
}

std::unique_ptr<DirectoryService> UnixFSManager::createNewDirectory(const std::string& path) const
{
    // A folder still to be made is represented by the same kind of object as an existing one.
    return createPlainDirectory(path);
}

FileInfo UnixFSManager::fileInfo(const std::string& path) const
{
    FileInfo info;
    struct stat status;
    // stat follows symbolic links, so a link reports its target's data, and a dangling link counts
    // as not existing. On failure info stays as constructed.
    if (stat(path.c_str(), &status) == 0) {
        info.exists = true;
        info.isDirectory = S_ISDIR(status.st_mode);
        info.size = static_cast<std::uint64_t>(status.st_size);
        info.lastModified = static_cast<std::int64_t>(status.st_mtime);
    }
    return info;
}

bool UnixFSManager::removeFile(const std::string& path) const
{
    // unlink removes the name; a descriptor already open on the file can still read its data.
    return unlink(path.c_str()) == 0;
}

std::string UnixFSManager::convertFilenameToUtf8(const std::string& name) const
{
    // The bytes pass through as they are, with no check that they form valid UTF-8.
    return name;
}

std::string UnixFSManager::mimeType(const std::string&) const
{
    return std::string();
}

int UnixFSManager::findArchiveFileNameDelimiter(const std::string& path) const
{
    const std::size_t index = StringService::findLastOf(path, fileNameDelimiter());
    return index == std::string::npos ? -1 : static_cast<int>(index);
}

std::string UnixFSManager::fileNameDelimiter() const
{
    return ":";
}

std::string UnixFSManager::dirDelimiter() const
{
    return "/";
}

std::unique_ptr<DirectoryService> UnixFSManager::rootDirectory() const
{
    return std::make_unique<UnixFSDir>(rootDirectoryPath());
}

std::string UnixFSManager::rootDirectoryPath() const
{
    return "/";
}

// An entry's parent is its archive; a plain path's is its folder.
std::string UnixFSManager::parentPath(const std::string& path) const
{
    // The root is its own parent, so a caller climbing upwards must stop when the path no longer
    // changes.
    if (path == rootDirectoryPath()) {
        return path;
    }
    const int index = findLastFileNameDelimiter(path);
    if (index != -1) {
        return path.substr(0, index);
    }
    const std::string folder = folderOf(path);
    // A bare name such as "book" has no folder part, and its parent is given as "/", not the
    // working folder.
    return folder == "." ? rootDirectoryPath() : folder;
}

bool UnixFSManager::canRemoveFile(const std::string& path) const
{
    // Deleting a file needs write permission on its folder, not on the file. Whether the file
    // exists is not checked.
    return access(folderOf(path).c_str(), W_OK) == 0;
}

std::string UnixFSManager::getUserHomeDir() const
{
    return homeFolder();
}

std::string UnixFSManager::getCurrentWorkingDir() const
{
    return workingFolder();
}
