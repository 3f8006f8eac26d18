#pragma once

#include <string>

// Joins and splits the name of an archive entry: the archive path, the
// installed file-system manager's archive delimiter and the entry name.
class ZipFileNameService {
public:
    // A full name to split with splitPath.
    explicit ZipFileNameService(std::string fullPath);
    // An archive and an entry to join with makePath.
    ZipFileNameService(std::string archivePath, std::string entryName);

    std::string makePath() const;
    // Splits the full name at the first delimiter. A name without one, or one
    // that starts with it, leaves archive path and entry name as they are.
    void splitPath();

    const std::string& getFilePath() const { return archivePath; }
    const std::string& getFileName() const { return entryName; }

private:
    std::string archivePath;
    std::string entryName;
    std::string fullPath;
};
