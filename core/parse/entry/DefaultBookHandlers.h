#pragma once

#include "core/parse/entry/BookStructService.h"

#include <memory>

// The core's own book handlers: EpubService for EPUB books and TxtService for
// TXT books. Every entry point finds them without a set-up step, since the
// dispatch falls back to them for a type without a registered factory.
class DefaultBookHandlers {
public:
    // The built-in handler for the context's book type; null for other types.
    static std::unique_ptr<AbstractBookStructHandler> create(const BookStructService::HandlerContext& context);
};
