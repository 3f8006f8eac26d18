/*
 * Builds zip archives, and gzip or raw deflate data, byte by byte, including archives whose
 * headers disagree with their contents. Entries are queued in the order added; bytes() lays them
 * out and writeTo() saves the result. Each entry passes through prepare(), which settles the
 * compressed bytes, checksum, size and flags that its local and central headers share. epub()
 * starts a fixture with the two entries that come before a book's own files.
 */
#include "tests/support/ZipFixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <zlib.h>

namespace {

// Low byte first, as zip and gzip store numbers; bits above the sixteenth are dropped.
void put16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

// The low half goes first: 0x04034b50 becomes 50 4B 03 04, the "PK" mark of a local header.
void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::uint32_t crcOf(const std::string& data)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

constexpr std::uint16_t Version = 20;
// Day 1 plus month 1 shifted left by 5 plus year 0, counted from 1980: 1 + 32 = 0x21.
constexpr std::uint16_t DosDate = 0x21; // 1980-01-01

struct Written {
    std::string compressed;
    std::uint32_t crc;
    std::uint32_t size;
    std::uint16_t flags;
    std::uint16_t method;
};

// rawData replaces the bytes in the archive and declaredSize the stated size, but the checksum is
// still taken from data. This is how an entry gets contents that do not fit its header.
Written prepare(const ZipFixture::Entry& entry)
{
    Written written;
    written.compressed = entry.rawData ? *entry.rawData
                                       : (entry.deflated ? ZipFixture::deflateRaw(entry.data) : entry.data);
    written.crc = crcOf(entry.data);
    written.size = entry.declaredSize ? *entry.declaredSize : static_cast<std::uint32_t>(entry.data.size());
    // Bit 3 says that checksum and sizes follow the data in a descriptor.
    written.flags = entry.dataDescriptor ? 0x0008 : 0;
    written.method = entry.deflated ? 8 : 0;
    return written;
}

} // namespace

ZipFixture& ZipFixture::add(Entry entry)
{
    myEntries.push_back(std::move(entry));
    return *this;
}

ZipFixture& ZipFixture::stored(const std::string& name, const std::string& data)
{
    Entry entry;
    entry.name = name;
    entry.data = data;
    entry.deflated = false;
    return add(std::move(entry));
}

// Leaves the entry's deflated flag at its default, where stored() switches it off.
ZipFixture& ZipFixture::deflated(const std::string& name, const std::string& data)
{
    Entry entry;
    entry.name = name;
    entry.data = data;
    return add(std::move(entry));
}

// bytes() then stops after the last entry, without the end record too.
ZipFixture& ZipFixture::withoutCentralDirectory()
{
    myCentralDirectory = false;
    return *this;
}

// Adds up what bytes() writes for the entries before index, so the two must change together. After
// a stored "mimetype" entry with 20 bytes of data, the next header is at 30 + 8 + 20 = 58. An
// index equal to the number of entries gives the end of the last one; a larger one throws.
std::size_t ZipFixture::localHeaderOffset(std::size_t index) const
{
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const Entry& entry = myEntries.at(i);
        offset += 30 + entry.name.size() + entry.localExtra.size() + prepare(entry).compressed.size();
        if (entry.dataDescriptor) {
            offset += entry.descriptorSignature ? 16 : 12;
        }
    }
    return offset;
}

std::string ZipFixture::bytes() const
{
    std::string out;
    std::string central;
    for (const Entry& entry : myEntries) {
        const Written written = prepare(entry);
        // Taken before the header is written, since the central directory has to point at its
        // first byte.
        const std::uint32_t localOffset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t compressedSize = static_cast<std::uint32_t>(written.compressed.size());

        put32(out, 0x04034b50);
        put16(out, Version);
        put16(out, written.flags);
        put16(out, written.method);
        put16(out, 0);
        put16(out, DosDate);
        // With a descriptor, the local header has zeros here and the real values come after the
        // data. The descriptor's signature is optional, which makes it 16 or 12 bytes long.
        put32(out, entry.dataDescriptor ? 0 : written.crc);
        put32(out, entry.dataDescriptor ? 0 : compressedSize);
        put32(out, entry.dataDescriptor ? 0 : written.size);
        put16(out, static_cast<std::uint32_t>(entry.name.size()));
        put16(out, static_cast<std::uint32_t>(entry.localExtra.size()));
        out += entry.name;
        out += entry.localExtra;
        out += written.compressed;
        if (entry.dataDescriptor) {
            if (entry.descriptorSignature) {
                put32(out, 0x08074b50);
            }
            put32(out, written.crc);
            put32(out, compressedSize);
            put32(out, written.size);
        }

        // The central header is collected on the side, as it belongs after all the entries. It
        // states the real checksum and sizes even when the local header has zeros, and gives no
        // extra field, so localExtra appears in the local header alone.
        put32(central, 0x02014b50);
        put16(central, Version);
        put16(central, Version);
        put16(central, written.flags);
        put16(central, written.method);
        put16(central, 0);
        put16(central, DosDate);
        put32(central, written.crc);
        put32(central, compressedSize);
        put32(central, written.size);
        put16(central, static_cast<std::uint32_t>(entry.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, localOffset);
        central += entry.name;
    }
    if (myCentralDirectory) {
        // Read before the directory is appended, because the end record must tell where the
        // directory starts.
        const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
        out += central;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, static_cast<std::uint32_t>(myEntries.size()));
        put16(out, static_cast<std::uint32_t>(myEntries.size()));
        put32(out, static_cast<std::uint32_t>(central.size()));
        put32(out, centralOffset);
        put16(out, 0);
    }
    return out;
}

std::string ZipFixture::writeTo(const std::string& path) const
{
    const std::string data = bytes();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    // A file that could not be opened is noticed here as well, because writing to it fails.
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

// mimetype goes first and uncompressed, as the EPUB container format asks. The caller still has to
// add the package file at opfPath.
ZipFixture ZipFixture::epub(const std::string& opfPath)
{
    ZipFixture fixture;
    fixture.stored("mimetype", "application/epub+zip");
    fixture.deflated("META-INF/container.xml",
                     "<?xml version=\"1.0\"?>\n"
                     "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                     "  <rootfiles>\n"
                     "    <rootfile full-path=\"" + opfPath + "\" media-type=\"application/oebps-package+xml\"/>\n"
                     "  </rootfiles>\n"
                     "</container>\n");
    return fixture;
}

std::string ZipFixture::gzip(const std::string& data)
{
    return gzip(data, GzipOptions());
}

std::string ZipFixture::gzip(const std::string& data, const GzipOptions& options)
{
    std::string out = {'\x1f', '\x8b', '\x08'};
    // Each flag announces one optional field, and the fields must follow in the order below. A
    // name with a header checksum gives 0x08 + 0x02 = 0x0A.
    const unsigned char flags = (options.headerCrc ? 0x02 : 0) | (options.extra ? 0x04 : 0) |
                                (options.name ? 0x08 : 0) | (options.comment ? 0x10 : 0);
    out.push_back(static_cast<char>(flags));
    put32(out, 0);             // modification time
    out.push_back('\0');       // extra flags
    out.push_back('\x03');     // operating system: Unix
    if (options.extra) {
        put16(out, static_cast<std::uint32_t>(options.extra->size()));
        out += *options.extra;
    }
    if (options.name) {
        // The name has no length field and ends at its zero byte, as does the comment.
        out += *options.name;
        out.push_back('\0');
    }
    if (options.comment) {
        out += *options.comment;
        out.push_back('\0');
    }
    // Has to come after the other fields, because the checksum covers the whole header so far; its
    // low 16 bits are stored.
    if (options.headerCrc) {
        put16(out, crcOf(out) & 0xffff);
    }
    out += deflateRaw(data);
    put32(out, crcOf(data));
    put32(out, static_cast<std::uint32_t>(data.size()));
    return out;
}

std::string ZipFixture::deflateRaw(const std::string& data)
{
    z_stream stream{};
    // Negative window bits give bare deflate data without zlib's header and trailer, since zip and
    // gzip bring their own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives the largest size the result can have, so one call with Z_FINISH is
    // enough; the string is cut to the real length afterwards.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int code = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Frees zlib's state before the check, so a failure does not leak it.
    deflateEnd(&stream);
    if (code != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

// Compresses count zero bytes without holding them in memory: the same 1 MiB buffer is fed in
// again and again. 2.5 MiB take three steps, the last of half a buffer.
std::string ZipFixture::deflateZeros(std::uint64_t count)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> block(1 << 16);
    std::string out;
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros.size()));
        count -= step;
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(step);
        // The step that uses up count also finishes the stream. A count of 0 finishes at once and
        // gives a valid empty stream.
        const int flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled block may mean that more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            stream.next_out = block.data();
            stream.avail_out = static_cast<uInt>(block.size());
            code = deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(block.data()), block.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}
