#pragma once

#include <cstddef>
#include <memory>
#include <string>

class ZipEntryCache;
class ZipHeader;
struct Book;

// Reads whole entries (or their first bytes) of a book archive into memory.
// An entry is named archive path, the file-system manager's archive delimiter
// and the entry name.
class BookZipFileService {
public:
    // The book's path is the archive.
    explicit BookZipFileService(const Book* book);
    explicit BookZipFileService(std::string archivePath);
    ~BookZipFileService();

    // The whole entry, sized by this service's archive table; size receives the
    // number of bytes read. Null for an empty entry name or an entry the table
    // does not hold, or when the entry cannot be opened.
    std::unique_ptr<char[]> getData(std::size_t* size, const std::string& archive, const std::string& entry);
    // A zero-filled buffer of size bytes holding up to size bytes of the entry;
    // null for an empty entry name or an entry that cannot be opened.
    std::unique_ptr<char[]> getData(std::size_t size, const std::string& archive, const std::string& entry);
    // Reads up to size bytes of the entry into buffer; returns the count.
    std::size_t getData(char* buffer, std::size_t size, const std::string& archive, const std::string& entry);
    // The entry's header in this service's archive, or null. Valid while the
    // service lives.
    const ZipHeader* getZipEntryHeader(const std::string& entry);

private:
    // False when the entry name is empty or the entry cannot be opened.
    static bool readEntry(char* buffer, std::size_t size, const std::string& archive, const std::string& entry,
                          std::size_t* count);

    std::string archivePath;
    // Held so that headers handed out stay valid when the table is dropped
    // from the registry meanwhile.
    std::shared_ptr<const ZipEntryCache> entryCache;
};
