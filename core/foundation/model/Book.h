#pragma once

#include <string>

// The core's record of one book to read. The host creates and owns it (the
// shelf when a book opens, the metadata reader on import); the core fills some
// fields. All texts are UTF-8.
struct Book {
    // Values of bookType, taken from the file extension.
    static constexpr int OtherType = 0;
    static constexpr int EpubType = 1;
    static constexpr int TxtType = 2;
    static constexpr int PdfType = 3;

    std::string coverId;   // manifest item id named by the package's "cover" metadata entry
    std::string bookId;    // shelf's book id as decimal text; the registry key of the book's model
    std::string path;      // full path of the book file
    std::string shelfId;   // second copy of the book id, set by the shelf
    std::string title;
    std::string language;  // cut before the first "-" or "_"
    std::string author;
    std::string publisher;
    int bookType = OtherType;
};
