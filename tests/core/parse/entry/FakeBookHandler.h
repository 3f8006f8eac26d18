/*
 * Stands in for real book handlers in tests of the code above them. A test fills a script and
 * keeps a scoped registration alive; the registered factory then builds handlers that answer from
 * the script and write their calls back into it. All handlers made in that scope share one script,
 * so its counts cover them together.
 */
#pragma once

#include "core/foundation/model/BookModel.h"
#include "core/parse/entry/BookStructService.h"
#include "core/parse/host/AbstractBookStructHandler.h"

#include <string>
#include <vector>

// What the fake handlers of a test do, and what happened to them.
struct FakeHandlerScript {
    bool initResult = true;
    int readResult = 0;
    std::string readInformation;  // written into the caller's text by readModel
    bool metainfoResult = true;
    std::string cover = "OEBPS/Images/cover.jpg";

    int made = 0;
    int destroyed = 0;
    int inits = 0;
    int clears = 0;
    std::vector<long long> readPositions;
    std::vector<bool> readFirstOpens;
    // Taken from BookModel's static platform at the moment of each readModel, not from the context
    // the handler was built with.
    std::vector<PlatformType> platformsSeen;
    std::string templatePath;
    ClientService* client = nullptr;
    std::string* information = nullptr;
    bool debug = false;
};

// A book handler that follows a script; its clear releases the book's model
// as the real handlers do.
class FakeBookHandler final : public AbstractBookStructHandler {
public:
    FakeBookHandler(FakeHandlerScript& script, const BookStructService::HandlerContext& context)
        : script(script), book(context.book), information(context.information)
    {
        ++script.made;
        script.templatePath = context.templatePath;
        script.client = context.client;
        script.information = context.information;
        script.debug = context.debug;
    }
    ~FakeBookHandler() override { ++script.destroyed; }

    bool init() override
    {
        ++script.inits;
        return script.initResult;
    }
    int readModel(long long position, bool firstOpen) override
    {
        script.readPositions.push_back(position);
        script.readFirstOpens.push_back(firstOpen);
        script.platformsSeen.push_back(BookModel::getPlatformType());
        // An empty script text leaves the caller's string as it was, so a test can tell "nothing
        // written" from a message.
        if (information && !script.readInformation.empty()) {
            *information = script.readInformation;
        }
        return script.readResult;
    }
    void cancelReadModel() override {}
    bool readMetainfo() override { return script.metainfoResult; }
    std::string coverImage() override { return script.cover; }
    void clear() override
    {
        ++script.clears;
        BookModel::clearBookModel(book);
    }

private:
    FakeHandlerScript& script;
    Book* book;
    std::string* information;
};

// Registers fake handlers for the given book types for the lifetime of the object.
class ScopedFakeHandlers {
public:
    ScopedFakeHandlers(FakeHandlerScript& script, std::vector<int> bookTypes) : types(std::move(bookTypes))
    {
        for (int type : types) {
            // The script is captured by reference and has to outlive this registration and each
            // handler made through it. The types are kept as a member because the destructor needs
            // the same list.
            BookStructService::registerHandlerFactory(type, [&script](const BookStructService::HandlerContext& context) {
                return std::make_unique<FakeBookHandler>(script, context);
            });
        }
    }
    ~ScopedFakeHandlers()
    {
        for (int type : types) {
            // Null removes the fake without putting back a factory registered earlier, so two
            // scopes for the same type should not overlap.
            BookStructService::registerHandlerFactory(type, nullptr);
        }
    }

private:
    std::vector<int> types;
};
