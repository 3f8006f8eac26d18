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
}

BlockData* CharBlockCachedStorage::loadData(int block)
{
    const auto found = blocks.find(block);
    if (found == blocks.end()) {
        return loadBlockData(block);
    }
    found->second.used = use->generation;
    return found->second.data.get();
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
    // The length first: a block's address is recorded with or before its
    // length, never after, so once the length is read the address holds.
    const qint64 size = parseFinishData->getBlockDataSize(block);
    const qint64 address = parseFinishData->getBlockAddress(block);
    // A block's length is recorded once its data is in the file, which may be
    // after its paragraphs and pages became known: until then there is nothing
    // to read. A block without paragraphs or data reads as empty, but is not
    // kept: the parse may not have reached it yet. Either way a later load
    // finds the data.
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
