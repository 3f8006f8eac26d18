#pragma once

#include "reader/engine/layout/ElementPosition.h"

#include <memory>
#include <vector>

class AbstractTextStressBase;
class ElementArea;
class TableRow;
class TextElement;
class TextLine;

// One laid-out page side. It owns its lines and their areas, its two cursors,
// the search-hit stresses (type 12) of its list, and everything layout makes
// for it: the elements it creates (hyphens, copied characters) and the table
// rows with their units. The other stresses belong to the stress store.
class TextPage {
public:
    static constexpr int SearchHitType = 12;

    TextPage();
    ~TextPage();
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;

    // Releases lines, areas, search hits, made elements and table rows; the
    // cursors stay.
    void clear();

    // Takes over an element or table row that layout made for this page.
    TextElement* adopt(TextElement* element);
    TableRow* adopt(TableRow* row);

    int tableRowCount = 0;
    std::vector<TextLine*> lines;
    std::vector<AbstractTextStressBase*> stresses;
    // Some of the page's letters may carry the marked flag of a highlight.
    bool lettersMarked = false;
    // Where the page begins, and the first element not on it.
    std::unique_ptr<ElementPosition> start;
    std::unique_ptr<ElementPosition> end;
    int height = 0;

private:
    void releaseLines();

    std::vector<std::unique_ptr<TextElement>> madeElements;
    std::vector<std::unique_ptr<TableRow>> tableRows;
};
