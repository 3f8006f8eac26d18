#pragma once

#include "core/foundation/model/Book.h"

#include <cstddef>
#include <memory>
#include <string>

class BookStructService;

// Reads a book's metadata and cover without parsing it; the library uses it
// when a book is imported. The book must hold its path and type when the
// service is made. The book's handler works on a copy of the record under a
// registry key of this service's own, so reads for several imports, or for a
// book that is open in a reading window, never share a model.
class BookMetaDataService {
public:
    // The book is not owned and must outlive the service.
    explicit BookMetaDataService(Book* book);
    // Drops this service's model from the registry if close() was not called.
    ~BookMetaDataService();
    BookMetaDataService(const BookMetaDataService&) = delete;
    BookMetaDataService& operator=(const BookMetaDataService&) = delete;

    // Prepares the book file (for an EPUB, its zip entry table).
    bool open();
    // Fills the book's title, author, publisher, language and cover id with
    // the values the book gives; fields it does not give keep their values.
    // 0 on success, -1 on failure or when the book has no path.
    int getBookInfo();
    // The cover image's full path inside the book; empty when there is none.
    std::string getBookCoverPath();
    // The bytes of an archive entry; size receives their number. Null when the
    // entry cannot be read.
    std::unique_ptr<char[]> getData(std::size_t* size, const std::string& archive, const std::string& entry);
    // Releases the book's in-memory state.
    void close();
    // May come from another thread while a read runs: the reads of this
    // service stop between two pieces of a document, and getBookInfo then
    // answers -1. Later reads stop at once.
    void cancel();

private:
    Book* book;
    // What the handler reads into: the book's values under this service's key.
    Book importBook;
    std::unique_ptr<BookStructService> structService;
};
