#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <string>
#include <utility>
#include <vector>

// Small EPUB books for the metadata and cover readers: a package at
// OEBPS/content.opf plus any further entries, written into a temporary folder.
class EpubFixture {
public:
    static constexpr const char* PackageEntry = "OEBPS/content.opf";

    explicit EpubFixture(char delimiter = ':') : manager(delimiter) {}

    // Writes the book and returns its path.
    std::string book(const std::string& name, const std::string& opf,
                     const std::vector<std::pair<std::string, std::string>>& entries = {})
    {
        ZipFixture zip = ZipFixture::epub(PackageEntry);
        zip.deflated(PackageEntry, opf);
        for (const auto& entry : entries) {
            zip.deflated(entry.first, entry.second);
        }
        return zip.writeTo(dir.file(name));
    }

    // The full path of an entry of a book written here.
    std::string entry(const std::string& bookPath, const std::string& entryName) const
    {
        return manager.entryPath(bookPath, entryName);
    }
    std::string package(const std::string& bookPath) const { return entry(bookPath, PackageEntry); }

    // A package document with the given metadata, manifest and trailing
    // sections inside an OPF 2.0 package element.
    static std::string opf(const std::string& metadata, const std::string& manifest = std::string(),
                           const std::string& rest = std::string())
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
               "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
               "xmlns:opf=\"http://www.idpf.org/2007/opf\">\n" +
               metadata + "\n</metadata>\n<manifest>\n" + manifest + "\n</manifest>\n" + rest + "\n</package>\n";
    }

    // A page whose head and body hold the given markup.
    static std::string page(const std::string& head, const std::string& body, const std::string& bodyAttributes = "")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
               "<head>" + head + "</head>\n<body" + bodyAttributes + ">" + body + "</body>\n</html>\n";
    }

    TestFSManager manager;
    TempDir dir;
};
