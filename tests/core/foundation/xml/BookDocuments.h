#pragma once

#include "core/foundation/io/DirectoryService.h"
#include "core/foundation/io/FileService.h"

#include <memory>
#include <string>
#include <vector>

// A book's XML documents: its package, tables of contents and chapters, each
// by its entry in the book and the path a FileService opens it by. Empty when
// the book cannot be opened.
struct BookDocument {
    std::string entry;
    std::string path;
};

inline std::vector<BookDocument> bookDocuments(const std::string& book)
{
    std::vector<BookDocument> documents;
    const std::unique_ptr<DirectoryService> entries = FileService(book).directory();
    if (entries == nullptr) {
        return documents;
    }
    std::vector<std::string> names;
    entries->collectFiles(names, false);
    for (const std::string& entry : names) {
        std::string path = entries->itemPath(entry);
        const std::string extension = FileService(path).extension();
        if (extension == "xhtml" || extension == "html" || extension == "opf" || extension == "ncx" ||
            extension == "xml") {
            documents.push_back({entry, std::move(path)});
        }
    }
    return documents;
}
