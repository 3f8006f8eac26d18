#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BookModel;

// The book handler's part in the parse pipeline: building the table of
// contents and giving what it already knows of the content files.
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
    // The size of each content file when the handler knows them without
    // reading the book, else null: the run finds them itself.
    virtual const std::vector<std::uint64_t>* knownBlockSizes() const { return nullptr; }
};
