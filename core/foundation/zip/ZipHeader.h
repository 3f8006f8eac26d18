#pragma once

#include <cstddef>
#include <cstdint>

class InputStream;

// One zip record as read from an archive (all numbers little-endian on disk).
// The entry table keeps the central directory's headers, dataOffset filled in
// from the local header when the entry is first opened.
class ZipHeader {
public:
    static constexpr std::uint32_t SignatureLocalFile = 0x04034b50;
    static constexpr std::uint32_t SignatureCentralDirectory = 0x02014b50;
    static constexpr std::uint32_t SignatureEndOfCentralDirectory = 0x06054b50;
    static constexpr std::uint32_t SignatureData = 0x08074b50;

    // A local header's fixed part, before the name and extra field.
    static constexpr std::size_t LocalRecordSize = 30;

    static constexpr std::uint16_t FlagDataDescriptor = 0x0008;
    static constexpr std::uint16_t MethodStored = 0;
    static constexpr std::uint16_t MethodDeflated = 8;

    // Reads one record at the stream's position; false when a scan of local
    // headers has to stop here (central directory, end record, end of data or
    // an incomplete record). A local header leaves the stream at its name.
    bool readHeaderFrom(InputStream& stream);
    // After a local header and its name: moves past the extra field and the
    // entry's data. For entries whose sizes follow in a data descriptor the data
    // is scanned (deflated: inflated, counting uncompressedSize); false when the
    // end of the data cannot be found within the entry size cap.
    static bool skipEntry(InputStream& stream, ZipHeader& header);

    static std::uint32_t readLong(InputStream& stream);
    static std::uint16_t readShort(InputStream& stream);
    // The little-endian number at bytes.
    static std::uint32_t littleLong(const unsigned char* bytes);
    static std::uint16_t littleShort(const unsigned char* bytes);

    // Stored data has one size: a differing compressed size is taken from the
    // uncompressed one.
    void applyStoredSizeRule();

    std::uint32_t signature = 0;
    std::uint16_t version = 0;
    std::uint16_t flags = 0;
    std::uint16_t compressionMethod = 0;
    std::uint16_t modificationTime = 0;
    std::uint16_t modificationDate = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    // Position of the entry's first data byte in the archive.
    std::uint32_t dataOffset = 0;
};
