#pragma once

#include <memory>
#include <string>
#include <vector>

class BookDataService;
class ReaderClientService;
struct Book;

// The engine's door to the reading core's parse of one book. parse runs on
// the window's parse pool; cancel, setClose and getParseFinish may come from
// the UI thread meanwhile; clear only once no parse of the book runs.
class BookParserService {
public:
    // Neither the book nor the host is owned.
    BookParserService(Book* book, const std::string& templatePath, ReaderClientService* client, bool debug);
    ~BookParserService();
    BookParserService(const BookParserService&) = delete;
    BookParserService& operator=(const BookParserService&) = delete;

    // Parses and paginates the book from the packed position; returns the
    // core's result code and leaves a text for the log in information.
    int readModelNative(long long position, bool isSaveData, std::string* information);
    void cancel();
    void setClose(bool closed);
    bool getParseFinish() const;
    void clear();

    // The core's class-wide paginator trace (block, first and last paragraph, word details).
    static void setPageDebug(int block, int firstParagraph, int lastParagraph, bool wordDetails);
    // Installs the characters that may not begin (head) and not end (tail) a
    // line for every later parse.
    static void initRowHeadTailChar(const std::vector<std::string>& head, const std::vector<std::string>& tail);

private:
    ReaderClientService* client;
    std::unique_ptr<BookDataService> service;
};
