#pragma once

#include "core/foundation/io/FileInfo.h"

#include <cstdint>
#include <memory>
#include <string>

class DirectoryService;
class InputStream;
class OutputStream;
class ZipEntryCache;

// A file named by its path: a plain file or folder, or an entry inside a zip
// archive written as the archive path, the manager's archive delimiter and the
// entry path ("book.epub:OEBPS/ch1.xhtml" with the default manager). A plain
// value: copy it freely. Information about the file is read from disk on first
// use and cached, so a handle shared between threads must be filled first.
class FileService {
public:
    // Bits of archiveType().
    enum ArchiveType {
        NONE = 0x000,
        GZIP = 0x001,
        // Compressed in a form the core cannot read: the file gives no streams.
        UNREADABLE = 0x002,
        COMPRESSED = 0x0ff,
        ZIP = 0x100,
    };

    // The empty handle (see NO_FILE).
    FileService();
    // Nothing is read from disk; a non-empty mimeType is taken as current.
    explicit FileService(const std::string& path, const std::string& mimeType = std::string());

    const std::string& path() const { return myPath; }
    // The entry path for an archive entry, else the text after the last
    // delimiter, else the whole path.
    const std::string& name() const { return myName; }
    const std::string& nameWithoutExtension() const { return myNameWithoutExtension; }
    // Lower-case ASCII; empty when the name has no '.' after its first character.
    const std::string& extension() const { return myExtension; }
    int archiveType() const { return myArchiveType; }
    void forceArchiveType(int type) { myArchiveType = type; }

    // A new, unopened stream over the file or entry; null when it cannot be read.
    std::unique_ptr<InputStream> inputStream() const;
    // A new, unopened appending stream; null for an archive entry, and for a
    // compressed file unless writeCompressed is set.
    std::unique_ptr<OutputStream> outputStream(bool writeCompressed = false) const;
    // A zip archive's entries, a folder, or (createUnexisting) a folder still to
    // be made; null otherwise.
    std::unique_ptr<DirectoryService> directory(bool createUnexisting = false) const;

    bool exists() const;
    bool isDirectory() const;
    std::uint64_t size() const;
    std::int64_t lastModified() const;

    // The manager's removeFile; on success the cached information is dropped.
    bool remove() const;
    bool canRemove() const;

    // The file on disk that holds the entry (all archive levels cut off).
    std::string physicalFilePath() const;
    std::string resolvedPath() const;
    // The archive holding this entry, or the empty handle for a plain path.
    FileService getContainerArchive() const;
    const std::string& mimeType() const;

    // Wraps base by this file's archive type: a gzip stream for GZIP, null for
    // UNREADABLE, base itself otherwise.
    std::unique_ptr<InputStream> envelopeCompressedStream(std::unique_ptr<InputStream> base) const;

    static std::string fileNameToUtf8(const std::string& name);
    // Replaces each of : ; < | > + \ / " * ? and the zero byte.
    static std::string replaceIllegalCharacters(const std::string& name, char replaceWith);

    static const FileService NO_FILE;

private:
    int archiveDelimiter() const;
    const FileInfo& info() const;
    void fillInfo() const;
    // The registered entry table when the archive part of the path is a plain
    // zip file that has one, else null: its entries then need no look at the
    // file system.
    std::shared_ptr<const ZipEntryCache> registeredContainerTable(int delimiter) const;

    std::string myPath;
    std::string myName;
    std::string myNameWithoutExtension;
    std::string myExtension;
    mutable std::string myMimeType;
    mutable bool myMimeTypeIsUpToDate = true;
    int myArchiveType = NONE;
    mutable FileInfo myInfo;
    mutable bool myInfoIsFilled = true;
};
