#pragma once

#include "core/parse/host/ClientService.h"
#include "core/parse/host/ReadAreaConfig.h"

#include <QString>

#include <string>

class AbstractReadService;
struct Book;

// The reading core's host for one open book: where the parse keeps its files,
// the reading area it cuts pages to, and where its two reports go (the
// facade's reading area, i.e. the window). Called on the parse threads; the
// only state that changes is the reading area, which is taken once per parse
// before the parse threads start.
class ReaderClientService : public ClientService {
public:
    // Neither the book nor the facade is owned. cachePath is the parse-cache
    // folder (UTF-8); it must exist.
    ReaderClientService(Book* book, AbstractReadService* readService, const std::string& cachePath);

    // The receiver owns the handle.
    void finishPart(PageIndexHandle* handle) override;
    // To the facade, which lets go of it once the page is painted.
    void holdFirstPage(std::shared_ptr<FirstPageHold> hold) override;
    void nextPageReady() override;
    void finishAll(bool catalogBuilt) override;
    void catalogReady() override;
    // The parse-cache folder, ending with one "/".
    std::string getCachePath() override;
    // <cache>/<stem>.p
    std::string getBookParseResultCachePath() override;
    // <cache>/<prefix><stem>.cache
    std::string getDataPath(const std::string& prefix) override;
    LocalService* createLocalService() override;
    // The reading area taken by the last takeReadArea().
    ReadAreaConfig* getReadAreaConfig() override;
    // The name stem of a book's parse files: never empty and never shared by
    // two books. A book file of the library is already named by the MD5 of its
    // content and keeps its name; any other file is named by the MD5 of its
    // absolute path, so two "book.epub" in different folders keep apart.
    std::string getMD5(const std::string& path) override;
    void setAsynchronous(bool) override {}
    Times* getTimes() override;

    // Copies the reading area of the current settings. Called before each
    // parse, so that a settings change during a parse cannot tear the record
    // the parse threads read.
    void takeReadArea();

    static std::string cacheStem(const std::string& path);
    // The folder a TXT book's chapters are converted into: the cache folder
    // and the book's cache stem, the name the core writes under. Empty when
    // that would not lie directly inside the cache folder.
    static QString txtChapterFolder(const QString& cacheFolder, const std::string& bookPath);

private:
    Book* book;
    AbstractReadService* readService;
    std::string cachePath;
    ReadAreaConfig readArea;
};
