#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class ParagraphBuilder;
class ParseFinishData;
class Position;
class TextParagraphService;

// The decoded paragraphs of one open book. A paragraph is decoded once and
// kept (its elements do not depend on font or layout) until the memory of the
// paragraphs, their characters and the block bytes passes the budget: then,
// between two page preparations, the least recently used go first, but never
// what the latest preparation used. Not locked: the facade serialises every
// use of one book's handler.
class TextParagraphServiceHandler {
public:
    // The budget is the reading cache setting's.
    TextParagraphServiceHandler(ParagraphBuilder* builder, ParseFinishData* parseFinishData);
    ~TextParagraphServiceHandler();

    // The paragraph at the position's block and paragraph (the element index is
    // ignored), owned by the handler. Null, and nothing cached, when the block
    // cannot be loaded, so a later request tries again. A paragraph read while
    // its block had no data yet, or only part of it, is read again once the
    // block's bytes are read again with more of it.
    TextParagraphService* loadTextParagraphService(Position* position);
    void clearParagraphCache();

    // Called before a page is prepared, when nothing holds a paragraph or an
    // element any more: starts a new preparation and lets the least recently
    // used characters, paragraphs and block bytes go until what is kept fits
    // the budget or only what the latest preparation used is left.
    void beginPreparation();
    // Once the turns pause: lets go of all that neither this preparation nor
    // the one before it used (the shown page and the page ahead stay), as
    // the next preparation could, whatever the budget. Called when no page
    // other than those points into the paragraphs.
    void letGoUnused();
    // Paragraphs, characters and block bytes kept, in bytes.
    std::size_t memoryBytes() const;
    void setBudgetBytes(std::size_t bytes) { budget = bytes; }
    std::size_t getBudgetBytes() const { return budget; }

private:
    // Lets the least recently used go, oldest first, until what is kept fits
    // target or only what was used since the preparation latest is left.
    void letGo(std::size_t target, std::uint64_t latest);

    ParagraphBuilder* builder;
    ParseFinishData* parseFinishData;
    std::size_t budget;
    std::map<int, std::map<int, std::unique_ptr<TextParagraphService>>> cache;
    // Paragraphs read from a block without data or from part of it, with the
    // bytes of the block they saw, and those replaced since: pages shown may
    // still point into the replaced ones until the next preparation.
    std::map<std::pair<int, int>, long long> readEarly;
    std::vector<std::unique_ptr<TextParagraphService>> replaced;
};
