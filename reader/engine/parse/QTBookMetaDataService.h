#pragma once

#include <cstddef>
#include <memory>
#include <string>

class BookMetaDataService;
struct Book;

// The core's metadata reader for one book, for callers on the Qt side.
class QTBookMetaDataService {
public:
    // The book must hold its path and type and outlive the service.
    explicit QTBookMetaDataService(Book* book);
    ~QTBookMetaDataService();

    bool open();
    void close();
    // 0 on success, -1 on failure.
    int getBookInfo();
    std::string getBookCoverPath();
    // The bytes of an archive entry, size receiving their number; null when
    // the entry cannot be read.
    std::unique_ptr<char[]> getData(std::size_t* size, const std::string& archive, const std::string& entry);

private:
    std::unique_ptr<BookMetaDataService> service;
};
