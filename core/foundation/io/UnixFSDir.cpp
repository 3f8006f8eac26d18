/*
 * Lists the direct items of one folder, without descending into subfolders.
 */
#include "core/foundation/io/UnixFSDir.h"

#include <dirent.h>
#include <sys/stat.h>

void UnixFSDir::collectFiles(std::vector<std::string>& names, bool includeSymlinks)
{
    DIR* folder = opendir(path().c_str());
    if (folder == nullptr) {
        return;
    }
    while (const dirent* item = readdir(folder)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (!includeSymlinks) {
            struct stat status;
            // lstat examines the link itself, where stat would follow it and never report a link.
            // An item whose status cannot be read stays in the list.
            if (lstat(itemPath(name).c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
                continue;
            }
        }
        names.push_back(name);
    }
    closedir(folder);
}

std::string UnixFSDir::delimiter() const
{
    return "/";
}
