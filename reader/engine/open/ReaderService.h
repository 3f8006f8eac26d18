#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <string>

class AbstractReadService;
class BookParserService;
class ConfigCoreService;
class QThreadPool;
class ReadAreaInterface;
class ReaderClientService;
class ReaderServiceFinal;
class SDKParaInfo;
class StressService;
struct Book;

// The reading objects of one open book, built when the reading window's area
// first gets its size and destroyed with the window. It drives the core's
// parse of the book (on the window's parse pool) and hands the window the
// reading facade. The window holds getMutex() while a page is prepared on its
// work pool and while a page is painted, so no page is painted half built.
class ReaderService {
public:
    // Takes over the book, the user record and copies of the two folders; the
    // window, the settings and the work pool stay the window's.
    ReaderService(ReadAreaInterface* readArea, Book* book, QString* cachePath, QString* templatePath,
                  SDKParaInfo* sdkParaInfo, ConfigCoreService* config, QThreadPool* pool, bool debug);
    // Stops and waits for a running parse and for the jobs on the work pool
    // (page preparation, read-history saves: they use the facade, the book and
    // the user record), frees the book's parse model, then frees the reading
    // objects in the reverse order of their creation. Not on a thread of the
    // work pool, and no job there may wait for the destroying thread.
    ~ReaderService();
    ReaderService(const ReaderService&) = delete;
    ReaderService& operator=(const ReaderService&) = delete;

    ConfigCoreService* getConfigCoreService() const { return config; }
    AbstractReadService* getAbstractReadService() const;
    ReaderClientService* getReaderClientService() const { return clientService.get(); }

    // Installs the settings' line-head and line-tail characters for the parse;
    // once, after construction and before the first parse.
    void initRowHeadTailChar();
    // Parses and paginates the book from the packed start position (on the
    // parse pool; returns when the parse has ended) and gives the core's
    // result code; information receives a text for the log.
    int parseBook(qint64 startPosition, bool isSaveData, std::string* information);
    // The running parse stops and returns 1000.
    void cancelOpenBook();
    // While closed, parseBook parses nothing and returns 1000 at once.
    void setClose(bool closed);
    // True once a parse has returned.
    bool getParseFinish() const;
    // Frees the book's in-memory parse model; only when no parse runs.
    void clear();
    // The packed position at which the user last read the book; 0 when none.
    qint64 loadReadHistory();

    // Set by the window's parse job: false before it calls parseBook, true
    // once parseBook has returned.
    void setParseReturned(bool returned) { parseReturned.store(returned); }
    bool isParseReturned() const { return parseReturned.load(); }
    QMutex* getMutex() { return &mutex; }

    // Hands the book's stress store to the window's closing push, which
    // outlives the reading objects; neither this service nor the facade
    // deletes it afterwards, and the store no longer refers to them. Takes
    // the mutex: not while holding it. Null when it was taken before.
    std::unique_ptr<StressService> takeStressService();

private:
    // Stops a running parse and returns once no parseBook call is left.
    void waitForParse();

    QMutex mutex;
    std::unique_ptr<Book> book;
    std::unique_ptr<QString> cachePath;
    std::unique_ptr<QString> templatePath;
    std::unique_ptr<SDKParaInfo> sdkParaInfo;
    ConfigCoreService* config;
    QThreadPool* pool;
    std::atomic<bool> parseReturned{false};
    std::unique_ptr<ReaderServiceFinal> readService;
    std::unique_ptr<ReaderClientService> clientService;
    std::unique_ptr<BookParserService> bookParser;

    QMutex parseLock;
    QWaitCondition parseEnded;
    int runningParses = 0;
};
