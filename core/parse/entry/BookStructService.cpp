/*
 * Picks one handler for a book when the service is made and sends the later calls to it, turning
 * its failures and cancels into result codes and a text for the caller. A registered factory wins
 * over the built-in handlers. For a parse, readModel runs the handler's init and then its
 * readModel, and consults the book model's cancel flag when either fails. The factory table is
 * shared by the process and guarded by a lock.
 */
#include "core/parse/entry/BookStructService.h"

#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/entry/DefaultBookHandlers.h"
#include "core/parse/host/ClientService.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/host/ReadAreaConfig.h"

#include <map>
#include <mutex>

namespace {

const char* const InitErrorText = "Init error !!";

// Made on first use, so a factory can be registered even while other static objects are still
// being set up.
std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<int, BookStructService::HandlerFactory>& factories()
{
    static std::map<int, BookStructService::HandlerFactory> registered;
    return registered;
}

// Returns a copy, so the lock is free again before the factory runs, and a factory may itself
// register another.
BookStructService::HandlerFactory findFactory(int bookType)
{
    std::lock_guard<std::mutex> guard(factoryLock());
    auto found = factories().find(bookType);
    return found == factories().end() ? BookStructService::HandlerFactory() : found->second;
}

} // namespace

void BookStructService::registerHandlerFactory(int bookType, HandlerFactory factory)
{
    std::lock_guard<std::mutex> guard(factoryLock());
    // Services that already exist keep the handler they were made with.
    if (factory) {
        factories()[bookType] = std::move(factory);
    } else {
        factories().erase(bookType);
    }
}

BookStructService::BookStructService(Book* book, const std::string& templatePath, ClientService* client,
                                     PlatformType platformType, std::string* information, bool debug)
    : debug(debug),
      information(information),
      logger(LogInstanceProducer::Instance()->create()),
      book(book),
      client(client)
{
    if (!book) {
        return;
    }
    // The context holds templatePath by reference and ends with this constructor, so a handler
    // must copy what it keeps.
    const HandlerContext context{book, templatePath, client, platformType, information, debug};
    if (HandlerFactory factory = findFactory(book->bookType)) {
        handler = factory(context);
    } else {
        handler = DefaultBookHandlers::create(context);
    }
}

BookStructService::~BookStructService() = default;

void BookStructService::setInformation(const std::string& text)
{
    if (information) {
        *information = text;
    }
}

bool BookStructService::init()
{
    if (!book) {
        logger->print(tag, "book is null !!");
        return false;
    }
    return handler && handler->init();
}

int BookStructService::readModel(long long number, bool firstOpen)
{
    if (debug) {
        if (client && client->getReadAreaConfig()) {
            logger->print(tag, "OEBPlugin readModel readAreaConfig->wordSpace : ",
                          client->getReadAreaConfig()->wordSpace);
        }
        logger->print(tag, "OEBPlugin::readModel strNumber : " + std::to_string(number));
    }
    if (!book) {
        logger->print(tag, "book is null !!");
        setInformation(InitErrorText);
        return ParseResult::InitError;
    }
    if (!handler) {
        logger->print(tag, "no handler for the book type : " + std::to_string(book->bookType));
        setInformation(InitErrorText);
        return ParseResult::InitError;
    }
    // A cancel that stopped the handler's preparation (a TXT conversion) or
    // its package read is a cancel, whatever the handler made of the stop.
    const auto cancelled = [this] {
        const std::shared_ptr<BookModel> model = BookModel::findBookModel(book);
        return model && model->getOver();
    };
    // What the handler's init leaves in the text is its cause of a failure.
    setInformation(std::string());
    if (handler->init()) {
        const int code = handler->readModel(number, firstOpen);
        // A parse that finished stays a success even if the flag was set late; any other code,
        // such as NoPackage, becomes Cancelled once the flag is set.
        return code != ParseResult::Success && cancelled() ? ParseResult::Cancelled : code;
    }
    if (cancelled()) {
        return ParseResult::Cancelled;
    }
    // If init left "no file", the caller gets "Init error !!" followed by "no file" on a second
    // line.
    std::string text = InitErrorText;
    if (information && !information->empty()) {
        text += "\n" + *information;
    }
    setInformation(text);
    return ParseResult::InitError;
}

int BookStructService::cancelReadModel()
{
    if (book) {
        // Goes past the handler, so a service made only to cancel can stop a parse run by another
        // service for the same book. A model is made if none is registered.
        BookModel::getBookModel(book)->setOver(true);
    }
    return 0;
}

bool BookStructService::readMetainfo()
{
    if (!book || book->path.empty() || !handler) {
        return false;
    }
    return handler->readMetainfo();
}

std::string BookStructService::coverImage()
{
    return handler ? handler->coverImage() : std::string();
}

void BookStructService::clear()
{
    if (handler) {
        handler->clear();
    }
}
