#include "reader/engine/paragraph/ParagraphBuilder.h"

#include "core/foundation/model/Position.h"
#include "reader/engine/paragraph/CharBlockCachedStorage.h"
#include "reader/engine/paragraph/TextParagraph.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <QDebug>

#include <limits>

ParagraphBuilder::ParagraphBuilder(ParseFinishData* parseFinishData, std::int64_t windowBytes)
    : parseFinishData(parseFinishData),
      storage(std::make_unique<CharBlockCachedStorage>(parseFinishData, &use, windowBytes))
{
}

ParagraphBuilder::~ParagraphBuilder() = default;

std::unique_ptr<TextParagraph> ParagraphBuilder::createTextParagraph(Position* position)
{
    return buildTextParagraph(position);
}

const BlockData* ParagraphBuilder::loadBlock(int block, std::int64_t from, std::int64_t to)
{
    return storage->loadData(block, from, to);
}

const BlockData* ParagraphBuilder::loadParagraph(int block, int paragraph)
{
    // To the next paragraph's start, or to the block's end for the last one
    // or one whose next start is out of order; a start outside the block
    // gives an empty paragraph.
    const std::int64_t start = parseFinishData->getParagraphAddress(block, paragraph);
    std::int64_t end = std::numeric_limits<std::int64_t>::max();
    if (paragraph + 1 < parseFinishData->getParagraphCountInBlock(block)) {
        const std::int64_t next = parseFinishData->getParagraphAddress(block, paragraph + 1);
        end = next < start ? end : next;
    }
    return start < 0 ? storage->loadData(block, 0, 0) : storage->loadData(block, start, end);
}

std::unique_ptr<TextParagraph> ParagraphBuilder::buildTextParagraph(Position* position)
{
    const int block = position->getBlockIndex();
    const int paragraph = position->getParagraphIndex();
    const BlockData* data = loadParagraph(block, paragraph);
    if (data == nullptr) {
        return nullptr;
    }
    auto result = std::make_unique<TextParagraph>();
    result->blockIndex = block;
    result->paragraphIndex = paragraph;
    result->info.data = data->data.get();
    result->info.first = data->first;
    result->info.blockSize = data->size;
    result->info.partial = data->partial;
    std::int64_t start = parseFinishData->getParagraphAddress(block, paragraph);
    std::int64_t end = data->size;
    if (paragraph + 1 < parseFinishData->getParagraphCountInBlock(block)) {
        end = parseFinishData->getParagraphAddress(block, paragraph + 1);
    }
    if (start < 0 || start > data->size) {
        qDebug().noquote() << "ParagraphBuilder: paragraph" << paragraph << "of block" << block << "starts at"
                           << start << "outside the block of" << data->size << "bytes";
        start = end = 0;
    } else if (end < start || end > data->size) {
        // In the part of a block still being written, the next paragraph may
        // already be known beyond the bytes read: this one runs to their end.
        if (!data->partial) {
            qDebug().noquote() << "ParagraphBuilder: paragraph" << paragraph << "of block" << block << "ends at"
                               << end << "outside the block";
        }
        end = data->size;
    }
    result->info.start = start;
    result->info.end = end;
    return result;
}
