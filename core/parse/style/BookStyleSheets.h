#pragma once

#include "core/foundation/model/BookModel.h"

#include <string>

// The style sheets of a book's model, each parsed the first time a content
// file links it rather than all at once before the first page: a long book
// lists hundreds of sheets, and its first page needs one or two. Safe to call
// from several parse threads at once.
class BookStyleSheets {
public:
    // The selectors of the sheet at path (a full name inside the book), parsed
    // on first use when the package lists it; null for a sheet the package
    // does not list, one that cannot be read and one without rules.
    static const BookModel::SelectorMap* find(BookModel& model, const std::string& path);
};
