#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class ParagraphBuilder;
class ParseFinishData;
class Position;
class TextParagraphService;

// The decoded paragraphs of one open book, each decoded once and kept until
// the book closes (they do not depend on font or layout). Not locked: the
// facade serialises every use of one book's handler.
class TextParagraphServiceHandler {
public:
    TextParagraphServiceHandler(ParagraphBuilder* builder, ParseFinishData* parseFinishData);
    ~TextParagraphServiceHandler();

    // The paragraph at the position's block and paragraph (the element index is
    // ignored), owned by the handler. Null, and nothing cached, when the block
    // cannot be loaded, so a later request tries again. A paragraph read while
    // its block had no data yet is read again once the parse has written it.
    TextParagraphService* loadTextParagraphService(Position* position);
    void clearParagraphCache();

private:
    ParagraphBuilder* builder;
    ParseFinishData* parseFinishData;
    std::map<int, std::map<int, std::unique_ptr<TextParagraphService>>> cache;
    // Paragraphs read from a block without data, and those replaced since:
    // pages shown may still point into the replaced ones until the cache clears.
    std::set<std::pair<int, int>> readWithoutData;
    std::vector<std::unique_ptr<TextParagraphService>> replaced;
};
