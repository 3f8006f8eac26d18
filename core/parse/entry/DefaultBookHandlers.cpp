#include "core/parse/entry/DefaultBookHandlers.h"

#include "core/foundation/model/Book.h"
#include "core/parse/entry/BookStructService.h"
#include "core/parse/epub/EpubService.h"
#include "core/parse/txt/TxtService.h"

#include <memory>

void DefaultBookHandlers::install()
{
    BookStructService::registerDefaultHandlerFactory(
        Book::EpubType, [](const BookStructService::HandlerContext& context) -> std::unique_ptr<AbstractBookStructHandler> {
            return std::make_unique<EpubService>(context.book, context.client, context.platformType,
                                                 context.information, context.debug);
        });
    BookStructService::registerDefaultHandlerFactory(
        Book::TxtType, [](const BookStructService::HandlerContext& context) -> std::unique_ptr<AbstractBookStructHandler> {
            return std::make_unique<TxtService>(context.book, context.templatePath, context.client,
                                                context.platformType, context.information, context.debug);
        });
}
