#include "reader/engine/open/ReaderService.h"

#include "core/foundation/model/Book.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/facade/ReaderServiceFinal.h"
#include "reader/engine/history/BookReadHistoryService.h"
#include "reader/engine/local/FreedMemory.h"
#include "reader/engine/open/BookParserService.h"
#include "reader/engine/open/ReaderClientService.h"
#include "reader/engine/page/PageIndexService.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QThreadPool>

ReaderService::ReaderService(ReadAreaInterface* readArea, Book* book, QString* cachePath, QString* templatePath,
                             SDKParaInfo* sdkParaInfo, ConfigCoreService* config, QThreadPool* pool, bool debug)
    : book(book),
      cachePath(std::make_unique<QString>(cachePath ? *cachePath : QString())),
      templatePath(std::make_unique<QString>(templatePath ? *templatePath : QString())),
      sdkParaInfo(sdkParaInfo),
      config(config),
      pool(pool)
{
    readService = std::make_unique<ReaderServiceFinal>(book, sdkParaInfo, readArea, config, new PageIndexService(),
                                                       pool, debug);
    readService->setReadingMutex(&mutex);
    clientService = std::make_unique<ReaderClientService>(book, readService.get(), this->cachePath->toStdString());
    bookParser = std::make_unique<BookParserService>(book, this->templatePath->toStdString(), clientService.get(),
                                                     debug);
    // Block -18 does not exist: the paginator traces nothing.
    BookParserService::setPageDebug(-18, 30, 33, false);
}

ReaderService::~ReaderService()
{
    waitForParse();
    // Page jobs and read-history saves on the work pool use the facade, the
    // book and the user record.
    if (pool) {
        pool->waitForDone();
    }
    // The book's model refers to this Book; a model left in the registry
    // would outlive it. Freeing it twice (the window frees it too) is harmless.
    bookParser->clear();
    // The members go in the reverse order of their creation: parser, host,
    // facade, user record, folders, book, and the mutex last.
}

AbstractReadService* ReaderService::getAbstractReadService() const { return readService.get(); }

void ReaderService::initRowHeadTailChar()
{
    if (!config) {
        return;
    }
    config->initRowBothEndsChar();
    BookParserService::initRowHeadTailChar(config->getHeadCharList(), config->getTailCharList());
}

int ReaderService::parseBook(qint64 startPosition, bool isSaveData, std::string* information)
{
    {
        QMutexLocker locker(&parseLock);
        ++runningParses;
    }
    // The first page is prepared on the work pool as soon as the parse finds
    // it. A thread the pool started only then would wait several milliseconds
    // for a core behind the parse's own threads: it starts now, while the
    // book is read, and waits idle.
    if (pool) {
        pool->start([] {});
    }
    // An open that finds the parse cache frees little, and its parse ends
    // while its first page is painted: a trim then would hold the
    // allocator's locks the paint waits for, tens of milliseconds.
    const bool cached = QFileInfo::exists(QString::fromStdString(clientService->getBookParseResultCachePath()));
    const int code = bookParser->readModelNative(startPosition, isSaveData, information);
    // The parse's threads freed what they read and encoded; the reading
    // keeps the model and the pages it shows.
    if (!cached) {
        FreedMemory::giveBack();
    }
    QMutexLocker locker(&parseLock);
    --runningParses;
    parseEnded.wakeAll();
    return code;
}

std::unique_ptr<StressService> ReaderService::takeStressService() { return readService->takeStressService(); }

void ReaderService::cancelOpenBook() { bookParser->cancel(); }

void ReaderService::setClose(bool closed) { bookParser->setClose(closed); }

bool ReaderService::getParseFinish() const { return bookParser->getParseFinish(); }

void ReaderService::clear()
{
    readService->forgetPaintedCatalog();
    bookParser->clear();
    FreedMemory::giveBack();
}

qint64 ReaderService::loadReadHistory()
{
    BookReadHistoryService* history = readService->getReadHistoryService();
    if (!history || !sdkParaInfo) {
        return 0;
    }
    const auto row = history->loadHistory(QString::fromStdString(book->bookId), sdkParaInfo->getUserId());
    return row && row->number > 0 ? row->number : 0;
}

void ReaderService::waitForParse()
{
    // Closed first: a parse that begins from now on returns at once.
    bookParser->setClose(true);
    QMutexLocker locker(&parseLock);
    while (runningParses > 0) {
        // Asked again each round, so the stop does not depend on how far the
        // parse had started when the first request came.
        bookParser->cancel();
        parseEnded.wait(&parseLock, 100);
    }
}
