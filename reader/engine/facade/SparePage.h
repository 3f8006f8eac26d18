#pragma once

#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextPageService.h"
#include "reader/engine/page/PageCursors.h"
#include "reader/engine/page/PageIndexService.h"

#include <QString>

#include <array>
#include <vector>

class ParseFinishData;

// The page or spread after the shown one, laid out while the window idles so
// that the turn to it only swaps it in. It holds as long as what it was laid
// out from holds: the key, and the paragraphs the book gives for the
// positions it read (a paragraph read again from more of its block is a new
// one). Its lines point into those paragraphs: it goes before a preparation
// lets the paragraph cache free anything.
class SparePage {
public:
    struct Key {
        PageIndexService::PageNum mode = PageIndexService::SinglePage;
        PageCursors cursors;
        // The position numbers where the cursors' pages start.
        std::array<qint64, 3> starts{{-1, -1, -1}};
        int layout = 0;
        const ParseFinishData* data = nullptr;
        ReadAreaConfig area;
        QString font;

        bool operator==(const Key& other) const;
    };

    bool holds() const { return laidOut; }
    // Whether it holds and was laid out for the key.
    bool fits(const Key& key) const { return laidOut && key == made; }
    // Where to lay it out; empty unless it holds (or holds the page a turn
    // swapped out for it).
    Page& page() { return built; }
    // It holds what page() was laid out from the paragraphs for the key.
    void keep(const Key& key, const std::vector<TextPageService::LoadedParagraph>& paragraphs);
    const std::vector<TextPageService::LoadedParagraph>& paragraphs() const { return readFrom; }
    // Swapped with the shown page: no longer laid out ahead, page() holds the
    // page it replaced until drop().
    void holdReplaced();
    void drop();

private:
    Page built;
    Key made;
    std::vector<TextPageService::LoadedParagraph> readFrom;
    bool laidOut = false;
};
