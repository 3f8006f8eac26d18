#pragma once

#include <cstddef>
#include <memory>
#include <string>

class BookZipFileService;
class QImage;
class QPixmap;
struct Book;

// Entries of one book archive as bytes and toolkit images.
class QTBookZipFileService {
public:
    // The book's file is the archive; the book is read only here.
    explicit QTBookZipFileService(const Book* book);
    explicit QTBookZipFileService(std::string path);
    ~QTBookZipFileService();
    QTBookZipFileService(const QTBookZipFileService&) = delete;
    QTBookZipFileService& operator=(const QTBookZipFileService&) = delete;

    // The whole entry; null when it cannot be read. An empty archive path
    // means this service's archive.
    std::unique_ptr<char[]> getData(std::size_t* size, const std::string& archive, const std::string& entry);
    // New images (the caller owns them); a missing or unreadable entry gives a
    // null image, never a null pointer.
    QPixmap* getImage(const std::string& entry);
    QPixmap* getImage(const std::string& archive, const std::string& entry);
    QImage* getQImage(const std::string& entry);
    QImage* getQImage(const std::string& archive, const std::string& entry);

    const std::string& getArchivePath() const { return archivePath; }

private:
    std::string archivePath;
    std::unique_ptr<BookZipFileService> zip;
};
