#pragma once

#include <memory>

class BookDataService;
struct Book;

// Frees a book's in-memory parse model when its window closes; the parse
// cache on disk stays. Call clear() only once no parse of the book runs.
class QTBookCleanService {
public:
    explicit QTBookCleanService(Book* book);
    ~QTBookCleanService();

    void clear();

private:
    std::unique_ptr<BookDataService> service;
};
