#pragma once

#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/txt/TxtService.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"

#include <expat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include "tests/support/SourceFiles.h"

// The shipped XHTML template.
inline std::string templatePath()
{
    return SourceFiles::xhtmlTemplate();
}

inline std::string templateBytes()
{
    return TempDir::read(templatePath());
}

// Whether the whole text reads as one XML document; the reason when not.
inline bool isWellFormedXml(const std::string& text, std::string& error)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    if (!ok) {
        error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line "
            + std::to_string(XML_GetCurrentLineNumber(parser));
    }
    XML_ParserFree(parser);
    return ok;
}

// Every regular file below folder with its bytes, keyed by the path relative to folder.
inline std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = std::filesystem::relative(entry.path(), folder).string();
        files[relative] = entry.is_regular_file() ? TempDir::read(entry.path().string()) : "<dir>";
    }
    return files;
}

// A TXT book file inside a temporary folder, with the host's parse-cache
// folder "<tmp>/cache/" (the book's own folder made as the reading window does).
class TxtBookFixture {
public:
    explicit TxtBookFixture(const std::string& bytes, const std::string& fileName = "book.txt")
    {
        book.bookId = "txt-test-book";
        book.bookType = Book::TxtType;
        book.path = dir.write("books/" + fileName, bytes);
        std::filesystem::create_directories(dir.file("cache"));
        client = std::make_unique<FakeClientService>(book, dir.file("cache"));
    }
    ~TxtBookFixture() { BookModel::clearBookModel(&book); }

    std::unique_ptr<TxtService> service(bool debug = false)
    {
        return std::make_unique<TxtService>(&book, xhtmlTemplate, client.get(), Mac, &information, debug);
    }

    std::string cacheFolder() const { return dir.file("cache"); }
    std::string bookFolder() const { return dir.file("cache/" + client->bookName()); }
    std::string catalog() const { return TempDir::read(bookFolder() + "/" + client->bookName() + ".d"); }
    bool catalogExists() const
    {
        return std::filesystem::exists(bookFolder() + "/" + client->bookName() + ".d");
    }
    // Bytes of chapter n ("" when it was not written).
    std::string chapter(int n) const
    {
        return TempDir::read(bookFolder() + "/" + client->bookName() + "_" + std::to_string(n) + ".html");
    }

    TempDir dir;
    Book book;
    std::unique_ptr<FakeClientService> client;
    std::string xhtmlTemplate = templatePath();
    std::string information;
};
