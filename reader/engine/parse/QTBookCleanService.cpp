/*
 * Forwards clear() to a core BookDataService, which the constructor builds over the given book.
 */
#include "reader/engine/parse/QTBookCleanService.h"

#include "core/parse/entry/BookDataService.h"

QTBookCleanService::QTBookCleanService(Book* book) : service(std::make_unique<BookDataService>(book, false)) {}

QTBookCleanService::~QTBookCleanService() = default;

void QTBookCleanService::clear() { service->clear(); }
