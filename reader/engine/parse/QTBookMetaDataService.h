#pragma once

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

private:
    std::unique_ptr<BookMetaDataService> service;
};
