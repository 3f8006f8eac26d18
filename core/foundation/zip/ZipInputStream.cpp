/*
 * Streams the uncompressed bytes of one archive entry and checks them on the way. open looks the
 * entry up in the archive's shared table, places a reader of its own at the entry's first data
 * byte and adds a decompressor for deflated data. read then moves the offset and the running CRC
 * together, and the first failure makes later reads return nothing until the entry is opened
 * again.
 */
#include "core/foundation/zip/ZipInputStream.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/zip/ZDecompressor.h"
#include "core/foundation/zip/ZipArchiveReader.h"
#include "core/foundation/zip/ZipEntryCache.h"

#include <algorithm>

#include <zlib.h>

ZipInputStream::ZipInputStream(std::string archivePath, std::string entryName)
    : myLogger(LogInstanceProducer::Instance()->create())
    , myArchivePath(std::move(archivePath))
    , myEntryName(std::move(entryName))
{
}

ZipInputStream::~ZipInputStream()
{
    close();
}

bool ZipInputStream::open()
{
    close();
    myFailed = false;
    std::shared_ptr<const ZipEntryCache> table = ZipEntryCache::getZipEntryCache(myArchivePath);
    const ZipHeader* header = table->getZipEntryHeader(myEntryName);
    if (header == nullptr) {
        return false;
    }
    auto base = std::make_unique<ZipArchiveReader>(table->archiveFile());
    if (!base->open()) {
        return false;
    }
    base->seek(static_cast<int>(header->dataOffset), true);
    switch (header->compressionMethod) {
    case ZipHeader::MethodStored:
        myIsDeflated = false;
        break;
    case ZipHeader::MethodDeflated:
        myIsDeflated = true;
        myDecompressor = std::make_unique<ZDecompressor>(header->compressedSize);
        break;
    default:
        myLogger->print("ZipInputStream", "unsupported compression method in " + myEntryName,
                        header->compressionMethod);
        return false;
    }
    // The members are set only after the method is accepted, so a refused entry leaves the stream
    // closed.
    myTable = std::move(table);
    myBaseStream = std::move(base);
    myUncompressedSize = header->uncompressedSize;
    myExpectedCrc = header->crc32;
    myCrc = 0;
    myCheckCrc = true;
    myOffset = 0;
    myIsOpen = true;
    return true;
}

void ZipInputStream::close()
{
    // The failure flag, offset and size are left alone, so failed() still answers after closing;
    // open resets them.
    if (myIsOpen) {
        myIsOpen = false;
        myDecompressor.reset();
        myBaseStream.reset();
        myTable.reset();
    }
}

std::size_t ZipInputStream::read(char* buffer, std::size_t maxSize)
{
    if (!myIsOpen || myFailed) {
        return 0;
    }
    // The table's sizes are the truth: never hand out more than the entry holds.
    const std::size_t wanted = std::min(maxSize, myUncompressedSize - myOffset);
    const std::size_t count =
        myIsDeflated ? myDecompressor->decompress(*myBaseStream, buffer, wanted) : myBaseStream->read(buffer, wanted);
    myOffset += count;
    // At offset 90 of a 100-byte entry, a request for 64 wants 10, and getting 10 is no error. At
    // the end 0 is wanted and 0 returned, so only data missing inside the entry's size gets here.
    if (count < wanted) {
        if (myIsDeflated && myDecompressor->failed()) {
            fail("inflate error: " + myDecompressor->errorMessage());
        } else {
            fail("data ends before the entry's size");
        }
        return count;
    }
    if (buffer == nullptr) {
        // No buffer means the caller is skipping.
        myCheckCrc = false;
    } else if (myCheckCrc) {
        myCrc = static_cast<std::uint32_t>(crc32(myCrc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(count)));
        if (myOffset == myUncompressedSize) {
            myCheckCrc = false;
            if (myCrc != myExpectedCrc) {
                // The bytes just read are still returned, so a caller has to ask failed() after
                // the last read to learn of the mismatch.
                fail("CRC-32 mismatch");
            }
        }
    }
    return count;
}

void ZipInputStream::seek(int offset, bool absoluteOffset)
{
    if (myIsOpen) {
        seekByReading(offset, absoluteOffset);
    }
}

void ZipInputStream::fail(const std::string& reason)
{
    myFailed = true;
    myLogger->print("ZipInputStream",
                    reason + " at byte " + std::to_string(myOffset) + " of " + myArchivePath +
                        FSManager::Instance()->fileNameDelimiter() + myEntryName);
}
