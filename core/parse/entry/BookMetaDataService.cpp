/*
 * Reads a book's metadata, cover path and archive entries through a private copy of its record,
 * and writes metadata back only after a read that succeeded and was not cancelled. The path and
 * type are copied once, at construction, while the metadata fields are taken afresh by each
 * getBookInfo call. The handler, the copy and the model with the cancel flag belong to one
 * service, so a cancel stops that service's reads alone.
 */
#include "core/parse/entry/BookMetaDataService.h"

#include "core/foundation/model/BookModel.h"
#include "core/parse/entry/BookStructService.h"
#include "core/parse/host/BookZipFileService.h"

#include <atomic>

namespace {

// Not decimal text, so it never meets a shelf book's id in the registry.
std::string uniqueRegistryKey()
{
    // Atomic, so services made on different threads get different keys; the first is
    // "book-metadata-1".
    static std::atomic<unsigned long long> counter{0};
    return "book-metadata-" + std::to_string(++counter);
}

void copyMetadata(const Book& from, Book& to)
{
    to.title = from.title;
    to.author = from.author;
    to.publisher = from.publisher;
    to.language = from.language;
    to.coverId = from.coverId;
}

Book importCopy(const Book* book)
{
    Book copy = book ? *book : Book();
    copy.bookId = uniqueRegistryKey();
    return copy;
}

} // namespace

BookMetaDataService::BookMetaDataService(Book* book)
    : book(book),
      importBook(importCopy(book)),
      structService(std::make_unique<BookStructService>(&importBook, std::string(), nullptr, Windows, nullptr, false))
{
    // Its own model from the start: a cancel always has a flag to set that
    // the reads watch.
    BookModel::getBookModel(&importBook);
}

BookMetaDataService::~BookMetaDataService()
{
    // The handler goes first, because it may hold pointers into the model that the next line
    // drops.
    structService.reset();
    BookModel::clearBookModel(&importBook);
}

bool BookMetaDataService::open()
{
    return structService->init();
}

int BookMetaDataService::getBookInfo()
{
    if (!book || book->path.empty()) {
        return -1;
    }
    copyMetadata(*book, importBook);
    const std::shared_ptr<BookModel> model = BookModel::findBookModel(&importBook);
    // The flag is tested after the read too: a cancelled read answers -1 even if the handler
    // reports success, and the caller's book keeps its values.
    if (!structService->readMetainfo() || (model && model->getOver())) {
        return -1;
    }
    copyMetadata(importBook, *book);
    return 0;
}

std::string BookMetaDataService::getBookCoverPath()
{
    return structService->coverImage();
}

std::unique_ptr<char[]> BookMetaDataService::getData(std::size_t* size, const std::string& archive,
                                                     const std::string& entry)
{
    return BookZipFileService(&importBook).getData(size, archive, entry);
}

void BookMetaDataService::close()
{
    structService->clear();
}

void BookMetaDataService::cancel()
{
    // Looks the model up without making one; the shared pointer keeps it alive while the flag is
    // set.
    if (const std::shared_ptr<BookModel> model = BookModel::findBookModel(&importBook)) {
        model->setOver(true);
    }
}
