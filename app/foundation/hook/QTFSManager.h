#pragma once

#include "core/foundation/io/UnixFSManager.h"

// The core's file system on the Qt side. An entry inside an archive is named
// "archive?entry". It hands out the core's own input stream and directory and
// its own output stream. Reading plain files, directories, removing files,
// path normalisation and the remaining answers are the core's defaults. Keeps
// no state.
class QTFSManager : public UnixFSManager {
public:
    // Installs a new manager as the core's, once at start-up; a manager of
    // this kind installed before is replaced and deleted.
    static void createInstance();

    // Returns the path as it is.
    std::string resolveSymlink(const std::string& path) const override;
    std::unique_ptr<OutputStream> createOutputStream(const std::string& path) const override;
    FileInfo fileInfo(const std::string& path) const override;
    std::string fileNameDelimiter() const override;
    // No root directory and no parent paths on this side.
    std::unique_ptr<DirectoryService> rootDirectory() const override;
    std::string rootDirectoryPath() const override;
    std::string parentPath(const std::string& path) const override;
    bool canRemoveFile(const std::string& path) const override;

    // Qt's home and current folders, for the core's path normalisation.
    std::string getUserHomeDir() const override;
    std::string getCurrentWorkingDir() const override;
};
