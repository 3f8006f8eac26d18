/*
 * Maps a book type to the core's own handler, used when no factory is registered for it.
 */
#include "core/parse/entry/DefaultBookHandlers.h"

#include "core/foundation/model/Book.h"
#include "core/parse/epub/EpubService.h"
#include "core/parse/txt/TxtService.h"

std::unique_ptr<AbstractBookStructHandler> DefaultBookHandlers::create(const BookStructService::HandlerContext& context)
{
    switch (context.book->bookType) {
    case Book::EpubType:
        // The EPUB handler takes no template path; only the TXT handler does.
        return std::make_unique<EpubService>(context.book, context.client, context.platformType, context.information,
                                             context.debug);
    case Book::TxtType:
        return std::make_unique<TxtService>(context.book, context.templatePath, context.client, context.platformType,
                                            context.information, context.debug);
    default:
        // With no handler, readModel answers InitError and readMetainfo answers false.
        return nullptr;
    }
}
