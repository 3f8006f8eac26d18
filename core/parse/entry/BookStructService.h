#pragma once

#include "core/foundation/model/PlatformType.h"
#include "core/parse/host/AbstractBookStructHandler.h"

#include <functional>
#include <memory>
#include <string>

class AppLogger;
class ClientService;
struct Book;

// Chooses the book handler by the book type and hands every call to it. The
// core's own handlers serve EPUB and TXT books; a factory registered for a
// book type takes their place (tests, or a host with a handler of its own).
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

    // Registers the factory for a book type; an empty factory removes the
    // registration, and the core's own handler serves the type again.
    static void registerHandlerFactory(int bookType, HandlerFactory factory);

    // The handler is chosen here, once; no handler for a type other than EPUB
    // and TXT without a registered factory.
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
