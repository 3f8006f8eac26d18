#include "reader/engine/paragraph/TextParagraphServiceHandler.h"

#include "core/foundation/model/Position.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/ParagraphProcessor.h"
#include "reader/engine/paragraph/TextParagraph.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"

TextParagraphServiceHandler::TextParagraphServiceHandler(ParagraphBuilder* builder, ParseFinishData* parseFinishData)
    : builder(builder), parseFinishData(parseFinishData)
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
            const auto early = readWithoutData.find({block, index});
            if (early == readWithoutData.end() || parseFinishData->getBlockDataSize(block) == 0) {
                return found->second.get();
            }
            readWithoutData.erase(early);
            replaced.push_back(std::move(found->second));
            inBlock->second.erase(found);
        }
    }
    std::unique_ptr<TextParagraph> paragraph = builder->buildTextParagraph(position);
    if (!paragraph) {
        return nullptr;
    }
    std::vector<TextElement*> elements;
    std::vector<std::unique_ptr<TextWordElement[]>> words;
    std::vector<std::unique_ptr<TextHyperlink>> links;
    ParagraphProcessor processor(parseFinishData, paragraph.get(), &elements, &words, &links);
    processor.readParagraphDataBuildTextElement();
    auto service = std::make_unique<TextParagraphService>(block, index, processor.hasText, processor.hasImage,
                                                          std::move(elements), std::move(words), std::move(links), builder,
                                                          parseFinishData);
    TextParagraphService* result = service.get();
    cache[block][index] = std::move(service);
    if (paragraph->info.blockSize == 0) {
        readWithoutData.emplace(block, index);
    }
    return result;
}

void TextParagraphServiceHandler::clearParagraphCache()
{
    cache.clear();
    readWithoutData.clear();
    replaced.clear();
}
