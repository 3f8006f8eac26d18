/*
 * Skips the gzip header by hand, then inflates the rest through a ZDecompressor that open creates
 * and close drops. Its presence marks the stream as open: read, seek and close do nothing without
 * it. The header has to be consumed in full first, because the offset after it sets how much input
 * the decompressor may take. read counts inflated bytes in myOffset, so offsets are positions in
 * the unpacked data.
 */
#include "core/foundation/zip/GzipInputStream.h"

#include "core/foundation/io/InputStreamDecorator.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/zip/ZDecompressor.h"

namespace {

constexpr unsigned char FlagHeaderCrc = 0x02;
constexpr unsigned char FlagExtra = 0x04;
constexpr unsigned char FlagName = 0x08;
constexpr unsigned char FlagComment = 0x10;
// CRC-32 and size after the deflate data.
constexpr std::size_t TrailerSize = 8;

int readByte(InputStream& stream)
{
    unsigned char byte = 0;
    // -1 stands for the end of data, apart from a real zero byte, which skipZeroTerminated needs
    // to see.
    return stream.read(reinterpret_cast<char*>(&byte), 1) == 1 ? byte : -1;
}

bool skipZeroTerminated(InputStream& stream)
{
    for (int byte = readByte(stream); byte != 0; byte = readByte(stream)) {
        if (byte < 0) {
            return false;
        }
    }
    return true;
}

bool skipBytes(InputStream& stream, std::size_t count)
{
    return stream.read(nullptr, count) == count;
}

} // namespace

GzipInputStream::GzipInputStream(std::unique_ptr<InputStream> fileStream)
    : myLogger(LogInstanceProducer::Instance()->create())
    , myBaseStream(std::make_unique<InputStreamDecorator>(std::move(fileStream)))
{
}

GzipInputStream::~GzipInputStream()
{
    close();
}

bool GzipInputStream::open()
{
    close();
    myFailed = false;
    if (!myBaseStream->open()) {
        return false;
    }
    myFileSize = myBaseStream->sizeOfOpened();
    if (!skipHeader()) {
        myLogger->print("GzipInputStream", "not a readable gzip header");
        // close would leave the base open here, as no decompressor exists yet.
        myBaseStream->close();
        return false;
    }
    const std::size_t dataStart = myBaseStream->offset();
    // A size that cannot be told in advance leaves the end to the deflate data.
    std::uint64_t limit = ZDecompressor::NoLimit;
    if (myFileSize != 0) {
        // With a 1000-byte file and an 18-byte header, 1000 - 18 - 8 leaves 974 bytes of deflate
        // data. A file too short for the trailer gets 0, not a wrapped subtraction, and its first
        // read fails.
        limit = myFileSize > dataStart + TrailerSize ? myFileSize - dataStart - TrailerSize : 0;
    }
    myDecompressor = std::make_unique<ZDecompressor>(limit);
    myOffset = 0;
    return true;
}

bool GzipInputStream::skipHeader()
{
    if (readByte(*myBaseStream) != 0x1f || readByte(*myBaseStream) != 0x8b || readByte(*myBaseStream) != 8) {
        return false;
    }
    const int flags = readByte(*myBaseStream);
    // Modification time, extra flags, operating system.
    if (flags < 0 || !skipBytes(*myBaseStream, 6)) {
        return false;
    }
    // The optional fields follow in a fixed order: extra, name, comment, header CRC. Skipping them
    // in another order would misplace the data start.
    if ((flags & FlagExtra) != 0) {
        const int low = readByte(*myBaseStream);
        const int high = readByte(*myBaseStream);
        // Low byte first: 0x04 then 0x01 is a length of 260.
        if (low < 0 || high < 0 || !skipBytes(*myBaseStream, static_cast<std::size_t>(low | high << 8))) {
            return false;
        }
    }
    if ((flags & FlagName) != 0 && !skipZeroTerminated(*myBaseStream)) {
        return false;
    }
    if ((flags & FlagComment) != 0 && !skipZeroTerminated(*myBaseStream)) {
        return false;
    }
    return (flags & FlagHeaderCrc) == 0 || skipBytes(*myBaseStream, 2);
}

void GzipInputStream::close()
{
    if (myDecompressor != nullptr) {
        myDecompressor.reset();
        myBaseStream->close();
    }
}

std::size_t GzipInputStream::read(char* buffer, std::size_t maxSize)
{
    if (myDecompressor == nullptr || myFailed) {
        return 0;
    }
    const std::size_t count = myDecompressor->decompress(*myBaseStream, buffer, maxSize);
    myOffset += count;
    if (count < maxSize && myDecompressor->failed()) {
        // Bytes inflated before the damage are still returned; later reads give 0.
        myFailed = true;
        myLogger->print("GzipInputStream",
                        "inflate error: " + myDecompressor->errorMessage() + " at byte " + std::to_string(myOffset));
    }
    return count;
}

void GzipInputStream::seek(int offset, bool absoluteOffset)
{
    if (myDecompressor != nullptr) {
        seekByReading(offset, absoluteOffset);
    }
}
