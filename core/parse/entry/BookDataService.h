#pragma once

#include "core/foundation/model/PlatformType.h"

#include <atomic>
#include <string>
#include <vector>

class AppLogger;
class ClientService;
struct Book;

// The door of the reading core: one per opened book, owned by the host. The
// host parses on its parse thread; cancel and setClose may come from another
// thread while a parse runs; clear only after getParseFinish() is true.
class BookDataService {
public:
    // Full form for parsing; sets the book's type from its path and installs
    // the core's EPUB and TXT handlers where no other handler is registered.
    BookDataService(Book* book, const std::string& templatePath, ClientService* client, bool debug);
    // Light form without client and template, for cancelling and clearing.
    BookDataService(Book* book, bool debug);

    // Book type by file extension, compared without case: 1 EPUB, 2 TXT, 3 PDF, 0 other.
    static int getBookType(const std::string& path);

    // One parse from the position number; returns a result code (ParseResult)
    // and writes a failure's cause into information. A closed facade does not
    // parse: it sets the cancel flag and returns ParseResult::Cancelled. A
    // cancel made before this call belongs to an earlier run and is cleared;
    // one made after it stops this run.
    int parse(long long number, bool firstOpen, PlatformType platformType, std::string* information);
    // Whether the last parse has returned.
    bool getParseFinish() const { return parseFinished.load(); }
    // Sets the book model's cancel flag; returns 0.
    int cancel();
    void setClose(bool value) { closed.store(value); }
    // Both release the book's in-memory parse state; files on disk stay.
    void clear();
    void clearMemory();

    // See BookModelService::init.
    static void init(const std::vector<std::string>& head, const std::vector<std::string>& tail);
    // See BookModelService::setPageDebug.
    static void setPageDebug(int debugBlockIndex, int startParagraphIndex, int endParagraphIndex, bool showWordInfo);

private:
    AppLogger* logger;
    const std::string tag = "BookDataService";
    std::atomic<bool> parseFinished{false};
    std::atomic<bool> closed{false};
    bool debug;
    Book* book;
    std::string templatePath;
    ClientService* client;
};
