#pragma once

#include <string>

class BookModel;

// The book handler's part in the parse pipeline: building the table of
// contents, and loading what styling needs before a run parses its blocks (a
// run that loads a saved layout parses none and does not call it).
class BookParseWorkHandler {
public:
    virtual ~BookParseWorkHandler() = default;

    virtual void makeCataogs(BookModel* model) = 0;
    // Reads what makeCataogs needs without touching the model's tables, so a
    // run may call it on another thread while its passes run; makeCataogs
    // then only installs it.
    virtual void readCatalogs() {}
    // The bytes of the block's content file when the handler holds them
    // already (a chapter it has just written), else null: the file is read.
    // Called from every parse thread while a run lasts.
    virtual const std::string* blockDocument(int /*block*/) const { return nullptr; }
};
