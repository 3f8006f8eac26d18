#pragma once

#include "core/parse/meta/OPFReader.h"

#include <string>

class AppLogger;
class FileService;
struct Book;

// Reads title, author, publisher, language and cover item id from the metadata
// section of a package document into a Book. Only values actually found are
// written: a field the package does not give, or a package that cannot be
// read, leaves the Book's value as it was. The last non-empty element of each
// kind wins.
class OEBMetaInfoReader : public OPFReader {
public:
    // The book is not owned and must outlive the reader.
    explicit OEBMetaInfoReader(Book* book);

    // False when the document cannot be read.
    bool readMetainfo(const FileService& file);

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, std::size_t length) override;

private:
    enum ReadState {
        ReadNothing = 0,
        ReadMetadata = 1,
        ReadAuthor = 2,
        ReadPublisher = 4,
        ReadTitle = 5,
        ReadLanguage = 7,
        ReadMeta = 9,
    };

    Book* book;
    ReadState readState = ReadNothing;
    // Character data of the current element.
    std::string buffer;
    AppLogger* logger;
};
