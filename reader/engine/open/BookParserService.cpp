/*
 * Forwards each call to the core's BookDataService made in the constructor, which is given the
 * same client. Only a parse does more than forward: it first refreshes the client's copy of the
 * reading settings. The two static setters go to the class, not to one book's service.
 */
#include "reader/engine/open/BookParserService.h"

#include "core/foundation/model/PlatformType.h"
#include "core/parse/entry/BookDataService.h"
#include "reader/engine/open/ReaderClientService.h"

BookParserService::BookParserService(Book* book, const std::string& templatePath, ReaderClientService* client,
                                     bool debug)
    : client(client), service(std::make_unique<BookDataService>(book, templatePath, client, debug))
{
}

// Defaulted here, where BookDataService is complete: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
BookParserService::~BookParserService() = default;

int BookParserService::readModelNative(long long position, bool isSaveData, std::string* information)
{
    // The parse threads read the area the whole run long: settings changed
    // from now on reach the next parse.
    if (client) {
        client->takeReadArea();
    }
    return service->parse(position, isSaveData, Mac, information);
}

void BookParserService::cancel() { service->cancel(); }

void BookParserService::setClose(bool closed) { service->setClose(closed); }

bool BookParserService::getParseFinish() const { return service->getParseFinish(); }

void BookParserService::clear() { service->clear(); }

void BookParserService::setPageDebug(int block, int firstParagraph, int lastParagraph, bool wordDetails)
{
    BookDataService::setPageDebug(block, firstParagraph, lastParagraph, wordDetails);
}

void BookParserService::initRowHeadTailChar(const std::vector<std::string>& head,
                                            const std::vector<std::string>& tail)
{
    BookDataService::init(head, tail);
}
