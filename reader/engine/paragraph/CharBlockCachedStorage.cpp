#include "reader/engine/paragraph/CharBlockCachedStorage.h"

#include "reader/engine/paragraph/ReadingCacheUse.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <limits>

CharBlockCachedStorage::CharBlockCachedStorage(ParseFinishData* parseFinishData, ReadingCacheUse* use,
                                               qint64 windowBytes)
    : parseFinishData(parseFinishData), use(use), windowBytes(std::max<qint64>(windowBytes, 1))
{
    // The spare zero unit every loaded block has.
    emptyBlock.data = std::make_unique<char[]>(2);
}

CharBlockCachedStorage::~CharBlockCachedStorage()
{
    for (const auto& inBlock : blocks) {
        for (const auto& entry : inBlock.second) {
            use->bytesKept -= static_cast<std::size_t>(entry.second.data->length);
        }
    }
    releaseOutgrown();
}

BlockData* CharBlockCachedStorage::loadData(int block, qint64 from, qint64 to)
{
    const auto inBlock = blocks.find(block);
    if (inBlock != blocks.end()) {
        std::map<qint64, Kept>& windows = inBlock->second;
        for (auto window = windows.begin(); window != windows.end();) {
            BlockData* data = window->second.data.get();
            if (data->partial && isOutgrown(block, *data, window->second.used)) {
                // The part read stays for what points into it until the next
                // preparation.
                outgrown.push_back(std::move(window->second.data));
                window = windows.erase(window);
                continue;
            }
            const qint64 start = std::clamp<qint64>(from, 0, data->size);
            if (data->holds(start, std::clamp<qint64>(to, start, data->size))) {
                window->second.used = use->generation;
                return data;
            }
            ++window;
        }
        if (windows.empty()) {
            blocks.erase(inBlock);
        }
    }
    return loadWindow(block, from, to);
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
        use->bytesKept -= static_cast<std::size_t>(data->length);
    }
    outgrown.clear();
}

void CharBlockCachedStorage::release(int block, qint64 first)
{
    const auto inBlock = blocks.find(block);
    if (inBlock == blocks.end()) {
        return;
    }
    const auto found = inBlock->second.find(first);
    if (found != inBlock->second.end()) {
        use->bytesKept -= static_cast<std::size_t>(found->second.data->length);
        inBlock->second.erase(found);
    }
    if (inBlock->second.empty()) {
        blocks.erase(inBlock);
    }
}

BlockData* CharBlockCachedStorage::loadWindow(int block, qint64 from, qint64 to)
{
    if (block < 0 || parseFinishData->getBlockCount() <= block) {
        return nullptr;
    }
    const std::string name = parseFinishData->getDataFileNameByIndex(block);
    QFile file(QString::fromStdString(name));
    if (name.empty() || !file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "CharBlockCachedStorage::loadWindow : Cannot open file for reading: "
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
        qDebug().noquote() << "CharBlockCachedStorage::loadWindow : block" << block << "at" << address << "of"
                           << size << "bytes is not in" << QString::fromStdString(name);
        return nullptr;
    }
    // The aligned windows around what is asked for, at least one.
    const qint64 start = std::clamp<qint64>(from, 0, size);
    const qint64 end = std::clamp<qint64>(to, start, size);
    const qint64 first = start / windowBytes * windowBytes;
    const qint64 last = std::min(size, std::max(first + windowBytes, (end + windowBytes - 1) / windowBytes * windowBytes));
    const qint64 length = last - first;
    auto data = std::make_unique<BlockData>();
    data->address = static_cast<std::int32_t>(address);
    data->size = static_cast<std::int32_t>(size);
    data->endAddress = static_cast<std::int32_t>(address + size);
    data->first = static_cast<std::int32_t>(first);
    data->length = static_cast<std::int32_t>(length);
    data->partial = partial;
    // Not cleared: the read fills it. One spare zero unit, so that a reader
    // checking bounds per entry never needs a special case for the buffer's
    // last byte.
    data->data.reset(new char[static_cast<std::size_t>(length) + 2]);
    data->data[length] = 0;
    data->data[length + 1] = 0;
    if (!file.seek(address + first) || file.read(data->data.get(), length) != length) {
        qDebug().noquote() << "CharBlockCachedStorage::loadWindow : short read of block" << block;
        return nullptr;
    }
    use->bytesKept += static_cast<std::size_t>(length);
    // Windows the new one covers, or that start where it does, are
    // superseded, though what points into them may still be in use.
    std::map<qint64, Kept>& windows = blocks[block];
    for (auto window = windows.lower_bound(first); window != windows.end() && window->first < last;) {
        const BlockData& old = *window->second.data;
        if (old.first == first || old.first + old.length <= last) {
            outgrown.push_back(std::move(window->second.data));
            window = windows.erase(window);
        } else {
            ++window;
        }
    }
    BlockData* result = data.get();
    windows[first] = Kept{std::move(data), use->generation};
    return result;
}
