#include "reader/engine/paragraph/TextParagraphServiceHandler.h"

#include "core/foundation/model/Position.h"
#include "reader/engine/config/ReadingCacheSettings.h"
#include "reader/engine/paragraph/BlockData.h"
#include "reader/engine/paragraph/CharBlockCachedStorage.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/ParagraphProcessor.h"
#include "reader/engine/paragraph/ReadingCacheUse.h"
#include "reader/engine/paragraph/TextParagraph.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

TextParagraphServiceHandler::TextParagraphServiceHandler(ParagraphBuilder* builder, ParseFinishData* parseFinishData)
    : builder(builder), parseFinishData(parseFinishData), budget(ReadingCacheSettings::budgetBytes())
{
}

TextParagraphServiceHandler::~TextParagraphServiceHandler() = default;

TextParagraphService* TextParagraphServiceHandler::loadTextParagraphService(Position* position)
{
    const int block = position->getBlockIndex();
    const int index = position->getParagraphIndex();
    const auto inBlock = cache.find(block);
    if (inBlock != cache.end()) {
        const auto found = inBlock->second.find(index);
        if (found != inBlock->second.end()) {
            const auto early = readEarly.find({block, index});
            const BlockData* now = early == readEarly.end() ? nullptr : builder->loadParagraph(block, index);
            if (now == nullptr || now->size == early->second) {
                TextParagraphService* kept = found->second.get();
                kept->markUsed();
                return kept;
            }
            readEarly.erase(early);
            replaced.push_back(std::move(found->second));
            inBlock->second.erase(found);
        }
    }
    std::unique_ptr<TextParagraph> paragraph = builder->buildTextParagraph(position);
    if (!paragraph) {
        return nullptr;
    }
    std::vector<ParagraphSpan> spans;
    std::vector<std::unique_ptr<TextHyperlink>> links;
    ParagraphProcessor processor(parseFinishData, paragraph.get(), &spans, &links);
    processor.readParagraphDataBuildTextElement();
    auto service = std::make_unique<TextParagraphService>(block, index, processor.hasText, processor.hasImage,
                                                          std::move(spans), std::move(links), builder,
                                                          parseFinishData);
    TextParagraphService* result = service.get();
    cache[block][index] = std::move(service);
    if (paragraph->info.blockSize == 0 || paragraph->info.partial) {
        readEarly[{block, index}] = paragraph->info.blockSize;
    }
    return result;
}

void TextParagraphServiceHandler::clearParagraphCache()
{
    cache.clear();
    readEarly.clear();
    replaced.clear();
    builder->getStorage()->releaseOutgrown();
}

std::size_t TextParagraphServiceHandler::memoryBytes() const { return builder->cacheUse()->bytesKept; }

void TextParagraphServiceHandler::beginPreparation()
{
    ReadingCacheUse* use = builder->cacheUse();
    ++use->generation;
    replaced.clear();
    builder->getStorage()->releaseOutgrown();
    if (use->bytesKept <= budget) {
        return;
    }
    // Down to three quarters, so that the next few pages do not all pay for
    // sorting what is kept. What the latest preparation used stays whatever
    // the budget: the next page asks for it again, and a block or paragraph
    // larger than the budget would otherwise be read and decoded anew for
    // every page.
    letGo(budget / 4 * 3, use->generation - 1);
}

void TextParagraphServiceHandler::letGoUnused()
{
    // The shown page was laid out in the preparation before this one at the
    // earliest (as the page ahead); the page now ahead in this one.
    letGo(0, builder->cacheUse()->generation - 1);
}

void TextParagraphServiceHandler::letGo(std::size_t target, std::uint64_t latest)
{
    ReadingCacheUse* use = builder->cacheUse();
    // What may go, oldest first; at the same age a paragraph's windows of
    // characters before the paragraph, then windows of block bytes, which
    // cost a read.
    enum Kind { Window, Paragraph, Block };
    struct Candidate {
        std::uint64_t used;
        Kind kind;
        int block;
        int paragraph;
        int window;  // of characters, or the first byte of block bytes
    };
    std::vector<Candidate> candidates;
    for (const auto& inBlock : cache) {
        for (const auto& entry : inBlock.second) {
            const TextParagraphService* p = entry.second.get();
            p->forEachWindow([&](int window, std::uint64_t used) {
                if (used < latest) candidates.push_back({used, Window, inBlock.first, entry.first, window});
            });
            if (p->lastUse() < latest) candidates.push_back({p->lastUse(), Paragraph, inBlock.first, entry.first, 0});
        }
    }
    builder->getStorage()->forEachWindow([&](int block, qint64 first, std::uint64_t used) {
        if (used < latest) candidates.push_back({used, Block, block, 0, static_cast<int>(first)});
    });
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.used, a.kind) < std::tie(b.used, b.kind);
    });
    for (const Candidate& c : candidates) {
        if (use->bytesKept <= target) {
            break;
        }
        switch (c.kind) {
        case Window:
            cache[c.block][c.paragraph]->releaseWindow(c.window);
            break;
        case Paragraph: {
            auto& inBlock = cache[c.block];
            const auto found = inBlock.find(c.paragraph);
            inBlock.erase(found);
            readEarly.erase({c.block, c.paragraph});
            if (inBlock.empty()) {
                cache.erase(c.block);
            }
            break;
        }
        case Block:
            builder->getStorage()->release(c.block, c.window);
            break;
        }
    }
}
