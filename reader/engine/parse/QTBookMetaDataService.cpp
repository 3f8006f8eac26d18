/*
 * Hands calls for a book's metadata, cover path and archive bytes to the core reader it owns and
 * returns the answers unchanged.
 */
#include "reader/engine/parse/QTBookMetaDataService.h"

#include "core/parse/entry/BookMetaDataService.h"

QTBookMetaDataService::QTBookMetaDataService(Book* book) : service(std::make_unique<BookMetaDataService>(book)) {}

// Defined here because destroying the unique_ptr needs the complete BookMetaDataService, which the
// header only declares.
QTBookMetaDataService::~QTBookMetaDataService() = default;

bool QTBookMetaDataService::open() { return service->open(); }

void QTBookMetaDataService::close() { service->close(); }

int QTBookMetaDataService::getBookInfo() { return service->getBookInfo(); }

std::string QTBookMetaDataService::getBookCoverPath() { return service->getBookCoverPath(); }

std::unique_ptr<char[]> QTBookMetaDataService::getData(std::size_t* size, const std::string& archive,
                                                       const std::string& entry) {
    return service->getData(size, archive, entry);
}
