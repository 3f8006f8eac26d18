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
    // The bytes of the block's content file when the handler holds them (a
    // chapter it converts, made when first asked for), else null: the file
    // is read, and is there by then. Called from every parse thread while a
    // run lasts.
    virtual const std::string* blockDocument(int /*block*/) const { return nullptr; }
    // The size of each content file when the handler knows them without
    // reading the book or making the files, else null: the run finds them
    // itself.
    virtual const std::vector<std::uint64_t>* knownBlockSizes() const { return nullptr; }
};
