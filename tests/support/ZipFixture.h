#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds small zip, gzip and EPUB files for tests, as bytes in memory or as a
// file on disk. Entries are written in the order added; odd layouts (data
// descriptors, duplicate names, forged sizes, damaged data, a missing central
// directory) are options, and truncation is a substr of bytes().
class ZipFixture {
public:
    struct Entry {
        std::string name;
        std::string data;
        bool deflated = true;
        // Sizes and CRC follow the data (flag bit 3); the local header holds zeros.
        bool dataDescriptor = false;
        // The descriptor's signature is optional in the format.
        bool descriptorSignature = true;
        // Written after the name in the local header only.
        std::string localExtra;
        // Written instead of the compressed data (a damaged entry).
        std::optional<std::string> rawData;
        // Written as the uncompressed size in both headers (a forged size).
        std::optional<std::uint32_t> declaredSize;
    };

    ZipFixture& add(Entry entry);
    ZipFixture& stored(const std::string& name, const std::string& data);
    ZipFixture& deflated(const std::string& name, const std::string& data);
    // Leaves out the central directory and the end record.
    ZipFixture& withoutCentralDirectory();

    std::string bytes() const;
    // Writes bytes() to path and returns the path.
    std::string writeTo(const std::string& path) const;
    // The offset of an entry's local header in bytes() (the i-th entry added).
    std::size_t localHeaderOffset(std::size_t index) const;

    // An EPUB skeleton: "mimetype" stored first, then META-INF/container.xml
    // naming opfPath as the package file.
    static ZipFixture epub(const std::string& opfPath = "OEBPS/content.opf");

    struct GzipOptions {
        std::optional<std::string> extra;
        std::optional<std::string> name;
        std::optional<std::string> comment;
        bool headerCrc = false;
    };
    static std::string gzip(const std::string& data);
    static std::string gzip(const std::string& data, const GzipOptions& options);
    // Raw deflate data (no zlib or gzip wrapper), best compression.
    static std::string deflateRaw(const std::string& data);
    // Raw deflate data of count zero bytes, made without holding them in memory
    // (the payload of an inflation bomb).
    static std::string deflateZeros(std::uint64_t count);

private:
    std::vector<Entry> myEntries;
    bool myCentralDirectory = true;
};
