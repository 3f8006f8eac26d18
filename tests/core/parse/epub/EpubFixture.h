#pragma once

#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

// An EPUB written from a ZipFixture into a temporary folder, with its Book.
// The book's model and the archive's entry table are dropped at the end.
class EpubBook {
public:
    explicit EpubBook(const ZipFixture& zip, const std::string& fileName = "book.epub")
    {
        static std::atomic<int> counter{0};
        book.bookId = "epub-test-" + std::to_string(++counter);
        book.bookType = Book::EpubType;
        book.path = zip.writeTo(folder.file(fileName));
        std::filesystem::create_directories(folder.file("cache"));
        client = std::make_unique<FakeClientService>(book, folder.file("cache"));
    }
    ~EpubBook()
    {
        ZipEntryCache::deleteZipEntryCache(book.path);
        BookModel::clearBookModel(&book);
    }
    EpubBook(const EpubBook&) = delete;
    EpubBook& operator=(const EpubBook&) = delete;

    BookModel* model() { return BookModel::getBookModel(&book); }

    TempDir folder;
    Book book;
    // The host of a parse: readModel ends in the parse pipeline.
    std::unique_ptr<FakeClientService> client;
};

namespace epub {

inline std::string item(const std::string& id, const std::string& href,
                        const std::string& mediaType = "application/xhtml+xml")
{
    return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + mediaType + "\"/>\n";
}

inline std::string itemref(const std::string& idref)
{
    return "<itemref idref=\"" + idref + "\"/>\n";
}

// A package document in the OPF 2.0 default namespace; after holds the
// sections that follow the spine (guide, tour).
inline std::string package(const std::string& manifest, const std::string& spine,
                           const std::string& spineAttributes = " toc=\"ncx\"", const std::string& after = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
           "<manifest>\n" + manifest + "</manifest>\n"
           "<spine" + spineAttributes + ">\n" + spine + "</spine>\n" + after + "</package>\n";
}

inline std::string chapter(const std::string& text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>" + text + "</p></body></html>\n";
}

// An NCX document whose navigation map holds the given navPoints.
inline std::string ncx(const std::string& navMap, const std::string& afterMap = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
           "<docTitle><text>Book</text></docTitle>\n"
           "<navMap>\n" + navMap + "</navMap>\n" + afterMap + "</ncx>\n";
}

// An opening navPoint tag with its label and content; close it with "</navPoint>".
inline std::string navOpen(const std::string& label, const std::string& src, const std::string& playOrder = "")
{
    return "<navPoint" + (playOrder.empty() ? std::string() : " playOrder=\"" + playOrder + "\"") +
           "><navLabel><text>" + label + "</text></navLabel><content src=\"" + src + "\"/>\n";
}

inline std::string navPoint(const std::string& label, const std::string& src, const std::string& playOrder = "")
{
    return navOpen(label, src, playOrder) + "</navPoint>\n";
}

} // namespace epub
