#pragma once

#include <memory>
#include <string>
#include <vector>

// A directory: a folder on disk or the entries of an archive.
class DirectoryService {
public:
    explicit DirectoryService(std::string path);
    virtual ~DirectoryService() = default;

    // Appends the names of the directory's items.
    virtual void collectFiles(std::vector<std::string>& names, bool includeSymlinks) = 0;
    // The separator between the directory path and an item name.
    virtual std::string delimiter() const = 0;

    const std::string& path() const { return myPath; }
    std::string parentPath() const;
    bool isRoot() const;
    std::string name() const;
    // The path of an item of this directory; ".." names the parent.
    std::string itemPath(const std::string& itemName) const;

    // The manager's root directory (may be null).
    static std::unique_ptr<DirectoryService> root();

private:
    std::string myPath;
};
