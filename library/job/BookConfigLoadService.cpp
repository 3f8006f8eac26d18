/*
 * Runs loadParameter() on a pool thread, then emits the same two pointers it was given.
 */
#include "library/job/BookConfigLoadService.h"

#include "reader/engine/config/ConfigCoreService.h"

BookConfigLoadService::BookConfigLoadService(Book* book, ConfigCoreService* config) : book(book), config(config) {}

void BookConfigLoadService::run() {
    config->loadParameter();
    emit bookConfigLoadFinish(book, config);
}
