#include "reader/engine/paragraph/CharBlockCachedStorage.h"

#include "reader/engine/paragraph/ReadingCacheUse.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <QDebug>
#include <QFile>

#include <limits>

CharBlockCachedStorage::CharBlockCachedStorage(ParseFinishData* parseFinishData, ReadingCacheUse* use)
    : parseFinishData(parseFinishData), use(use)
{
    // The spare zero unit every loaded block has.
    emptyBlock.data = std::make_unique<char[]>(2);
}

CharBlockCachedStorage::~CharBlockCachedStorage()
{
    while (!blocks.empty()) {
        release(blocks.begin()->first);
    }
    releaseOutgrown();
}

BlockData* CharBlockCachedStorage::loadData(int block)
{
    const auto found = blocks.find(block);
    if (found == blocks.end()) {
        return loadBlockData(block);
    }
    BlockData* data = found->second.data.get();
    if (data->partial && isOutgrown(block, *data, found->second.used)) {
        // The part read stays for what points into it until the next
        // preparation.
        outgrown.push_back(std::move(found->second.data));
        blocks.erase(found);
        return loadBlockData(block);
    }
    found->second.used = use->generation;
    return data;
}

bool CharBlockCachedStorage::isOutgrown(int block, const BlockData& part, std::uint64_t used) const
{
    bool partial = false;
    const qint64 readable = readableBytes(block, &partial);
    // While the parse goes on writing, one preparation keeps the part it
    // read, so that a page is laid out from one reading; the finished block
    // is read at once.
    return readable != part.size && (used != use->generation || !partial);
}

qint64 CharBlockCachedStorage::readableBytes(int block, bool* partial) const
{
    // What is written first: once the size is recorded the written part is
    // forgotten, so read the other way round a block just finished would
    // seem to have neither.
    const qint64 written = parseFinishData->getBlockDataWritten(block);
    const qint64 size = parseFinishData->getBlockDataSize(block);
    if (partial != nullptr) {
        *partial = size == 0 && written != 0;
    }
    return size != 0 ? size : written;
}

void CharBlockCachedStorage::releaseOutgrown()
{
    for (const std::unique_ptr<BlockData>& data : outgrown) {
        use->bytesKept -= static_cast<std::size_t>(data->size);
    }
    outgrown.clear();
}

void CharBlockCachedStorage::release(int block)
{
    const auto found = blocks.find(block);
    if (found != blocks.end()) {
        use->bytesKept -= static_cast<std::size_t>(found->second.data->size);
        blocks.erase(found);
    }
}

BlockData* CharBlockCachedStorage::loadBlockData(int block)
{
    if (block < 0 || parseFinishData->getBlockCount() <= block) {
        return nullptr;
    }
    const std::string name = parseFinishData->getDataFileNameByIndex(block);
    QFile file(QString::fromStdString(name));
    if (name.empty() || !file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "CharBlockCachedStorage::loadBlockDataByIndex : Cannot open file for reading: "
                           << QString::fromStdString(name);
        return nullptr;
    }
    // The size first: a block's address is recorded before what is written
    // of it and with or before its length, never after, so once the size is
    // read the address holds.
    bool partial = false;
    const qint64 size = readableBytes(block, &partial);
    const qint64 address = parseFinishData->getBlockAddress(block);
    // A block's data is readable once (part of) it is in the file, which may
    // be after its paragraphs and pages became known: until then there is
    // nothing to read. A block without paragraphs or data reads as empty, but
    // is not kept: the parse may not have reached it yet. Either way a later
    // load finds the data.
    if (size == 0) {
        return parseFinishData->getParagraphCountInBlock(block) > 0 ? nullptr : &emptyBlock;
    }
    // The record keeps 32-bit addresses, so the block must end within them too.
    if (address < 0 || size < 0 || size > MaxBlockSize || address > file.size() - size ||
        address + size > std::numeric_limits<std::int32_t>::max()) {
        qDebug().noquote() << "CharBlockCachedStorage::loadBlockDataByIndex : block" << block << "at" << address
                           << "of" << size << "bytes is not in" << QString::fromStdString(name);
        return nullptr;
    }
    auto data = std::make_unique<BlockData>();
    data->address = static_cast<std::int32_t>(address);
    data->size = static_cast<std::int32_t>(size);
    data->endAddress = static_cast<std::int32_t>(address + size);
    data->partial = partial;
    // One spare zero unit, so that a reader checking bounds per entry never
    // needs a special case for the buffer's last byte.
    data->data = std::make_unique<char[]>(static_cast<std::size_t>(size) + 2);
    if (!file.seek(address) || file.read(data->data.get(), size) != size) {
        qDebug().noquote() << "CharBlockCachedStorage::loadBlockDataByIndex : short read of block" << block;
        return nullptr;
    }
    BlockData* result = data.get();
    use->bytesKept += static_cast<std::size_t>(size);
    blocks[block] = Kept{std::move(data), use->generation};
    return result;
}
