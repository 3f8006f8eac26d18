#pragma once

#include "core/foundation/io/FSManager.h"

// The core's default file-system manager over POSIX and standard C files.
// The archive-entry delimiter is ":".
class UnixFSManager : public FSManager {
public:
    std::string resolveSymlink(const std::string& path) const override;
    void normalizeRealPath(std::string& path) const override;
    std::unique_ptr<InputStream> createPlainInputStream(const std::string& path) const override;
    std::unique_ptr<OutputStream> createOutputStream(const std::string& path) const override;
    std::unique_ptr<DirectoryService> createPlainDirectory(const std::string& path) const override;
    std::unique_ptr<DirectoryService> createNewDirectory(const std::string& path) const override;
    FileInfo fileInfo(const std::string& path) const override;
    bool removeFile(const std::string& path) const override;
    std::string convertFilenameToUtf8(const std::string& name) const override;
    std::string mimeType(const std::string& path) const override;
    int findArchiveFileNameDelimiter(const std::string& path) const override;
    std::string fileNameDelimiter() const override;
    std::string dirDelimiter() const override;
    std::unique_ptr<DirectoryService> rootDirectory() const override;
    std::string rootDirectoryPath() const override;
    std::string parentPath(const std::string& path) const override;
    bool canRemoveFile(const std::string& path) const override;

    // The folders normalizeRealPath resolves "~" and relative paths against;
    // by default HOME and PWD of the environment.
    virtual std::string getUserHomeDir() const;
    virtual std::string getCurrentWorkingDir() const;
};
