#include "core/parse/entry/BookDataService.h"

#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/text/StringService.h"
#include "core/parse/entry/BookModelService.h"
#include "core/parse/host/ParseResult.h"

#include <exception>

BookDataService::BookDataService(Book* book, const std::string& templatePath, ClientService* client, bool debug)
    : logger(LogInstanceProducer::Instance()->create()),
      debug(debug),
      book(book),
      templatePath(templatePath),
      client(client)
{
    if (book) {
        book->bookType = getBookType(book->path);
    }
}

// The light form leaves the book's type as the host set it.
BookDataService::BookDataService(Book* book, bool debug)
    : logger(LogInstanceProducer::Instance()->create()), debug(debug), book(book), client(nullptr)
{
}

int BookDataService::getBookType(const std::string& path)
{
    std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos) {
        return Book::OtherType;
    }
    std::string extension = path.substr(dot + 1);
    StringService::asciiToLowerInline(extension);
    if (extension == "txt") {
        return Book::TxtType;
    }
    if (extension == "epub") {
        return Book::EpubType;
    }
    if (extension == "pdf") {
        return Book::PdfType;
    }
    return Book::OtherType;
}

int BookDataService::parse(long long number, bool firstOpen, PlatformType platformType, std::string* information)
{
    // A cancel left over from an earlier run is dropped here, at the start of
    // this run, and not later: a cancel that arrives while the handler is still
    // preparing the book then reaches the parse. The closed flag is read after
    // this, so a close racing with the start is never lost either.
    if (const std::shared_ptr<BookModel> model = BookModel::findBookModel(book)) {
        model->setOver(false);
    }
    if (closed.load()) {
        // Nothing was parsed, so this is reported as a cancelled run, not as success.
        cancel();
        parseFinished.store(true);
        return ParseResult::Cancelled;
    }
    parseFinished.store(false);
    int code;
    try {
        BookModelService modelService(book, templatePath, client, platformType, information, debug);
        code = modelService.readModel(number, firstOpen);
    } catch (const std::exception& error) {
        // Last resort: an exception must not end the host's parse thread.
        logger->print(tag, std::string("parse exception : ") + error.what());
        if (information) {
            *information = error.what();
        }
        code = ParseResult::BlockFailed;
    }
    parseFinished.store(true);
    return code;
}

int BookDataService::cancel()
{
    return BookModelService(book, debug).cancelReadModel();
}

void BookDataService::clear()
{
    BookModelService(book, debug).clear();
}

void BookDataService::clearMemory()
{
    clear();
}

void BookDataService::init(const std::vector<std::string>& head, const std::vector<std::string>& tail)
{
    BookModelService::init(head, tail);
}

void BookDataService::setPageDebug(int debugBlockIndex, int startParagraphIndex, int endParagraphIndex,
                                   bool showWordInfo)
{
    BookModelService::setPageDebug(debugBlockIndex, startParagraphIndex, endParagraphIndex, showWordInfo);
}
