#pragma once

#include <string>

// A book handler (EPUB, TXT): prepares a book file and parses it into its model.
// Destroyed through this base by BookStructService.
class AbstractBookStructHandler {
public:
    virtual ~AbstractBookStructHandler() = default;

    // Prepares the book file for reading.
    virtual bool init() = 0;
    // Parses and paginates the book into its model; returns a parse result code.
    virtual int readModel(long long position, bool firstOpen) = 0;
    // Asks a running parse to stop.
    virtual void cancelReadModel() = 0;
    // Fills the Book's metadata without parsing.
    virtual bool readMetainfo() = 0;
    // Path of the cover image inside the book.
    virtual std::string coverImage() = 0;
    // Releases the book's in-memory state.
    virtual void clear() = 0;
};
