#include "reader/engine/parse/QTBookMetaDataService.h"

#include "core/parse/entry/BookMetaDataService.h"

QTBookMetaDataService::QTBookMetaDataService(Book* book) : service(std::make_unique<BookMetaDataService>(book)) {}

QTBookMetaDataService::~QTBookMetaDataService() = default;

bool QTBookMetaDataService::open() { return service->open(); }

void QTBookMetaDataService::close() { service->close(); }

int QTBookMetaDataService::getBookInfo() { return service->getBookInfo(); }

std::string QTBookMetaDataService::getBookCoverPath() { return service->getBookCoverPath(); }
