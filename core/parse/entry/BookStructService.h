#pragma once

#include "core/foundation/model/PlatformType.h"
#include "core/parse/entry/AbstractBookStructHandler.h"

#include <functional>
#include <memory>
#include <string>

class AppLogger;
class ClientService;
struct Book;

// Chooses the book handler by the book type and hands every call to it.
// Handlers plug in through a factory per book type, registered by the host
// before any book is opened.
class BookStructService {
public:
    // What a handler is made with. information may be null (no caller text).
    struct HandlerContext {
        Book* book;
        const std::string& templatePath;
        ClientService* client;
        PlatformType platformType;
        std::string* information;
        bool debug;
    };
    using HandlerFactory = std::function<std::unique_ptr<AbstractBookStructHandler>(const HandlerContext&)>;

    // Registers the factory for a book type (Book::EpubType, Book::TxtType);
    // an empty factory removes the registration.
    static void registerHandlerFactory(int bookType, HandlerFactory factory);
    // Registers the factory unless the type already has one, so a handler the
    // host (or a test) registered stays in place.
    static void registerDefaultHandlerFactory(int bookType, HandlerFactory factory);

    // The handler is chosen here, once; no handler for an unregistered type.
    BookStructService(Book* book, const std::string& templatePath, ClientService* client,
                      PlatformType platformType, std::string* information, bool debug);
    ~BookStructService();
    BookStructService(const BookStructService&) = delete;
    BookStructService& operator=(const BookStructService&) = delete;

    bool init();
    // The handler's parse, or 399 with "Init error !!" when there is no book,
    // no handler, or the handler's init fails.
    int readModel(long long number, bool firstOpen);
    // Sets the model's cancel flag directly; returns 0.
    int cancelReadModel();
    bool readMetainfo();
    std::string coverImage();
    void clear();

private:
    void setInformation(const std::string& text);

    bool debug;
    std::string* information;
    AppLogger* logger;
    const std::string tag = "BookStructService";
    Book* book;
    ClientService* client;
    std::unique_ptr<AbstractBookStructHandler> handler;
};
