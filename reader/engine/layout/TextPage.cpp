/*
 * Builds, empties and tears down the storage of one page side. Layout hands elements and table
 * rows over through adopt, and releaseLines, called by both clear and the destructor, frees them
 * along with the lines.
 */
#include "reader/engine/layout/TextPage.h"

#include "reader/engine/api/Stress.h"
#include "reader/engine/api/TextElement.h"
#include "reader/engine/layout/AbstractTextStressBase.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TextLine.h"

TextPage::TextPage() : start(std::make_unique<ElementPosition>()), end(std::make_unique<ElementPosition>()) {}

TextPage::~TextPage() { releaseLines(); }

void TextPage::releaseLines()
{
    for (TextLine* line : lines) {
        for (ElementArea* area : line->areas) {
            delete area;
        }
        delete line;
    }
    lines.clear();
    // Areas and lines point into these, so they go last.
    madeElements.clear();
    tableRows.clear();
}

void TextPage::clear()
{
    releaseLines();
    // A stress without a record, or of another type, is just dropped from the list.
    for (AbstractTextStressBase* stress : stresses) {
        Stress* record = stress->getStress();
        if (record != nullptr && record->stressType == SearchHitType) {
            delete stress;
        }
    }
    stresses.clear();
    // The paragraphs may go before the page is built again.
    start->paragraph = nullptr;
    end->paragraph = nullptr;
    tableRowCount = 0;
    height = 0;
}

TextElement* TextPage::adopt(TextElement* element)
{
    // The returned pointer stays good until the next clear or the page's end, also when the vector
    // grows.
    madeElements.emplace_back(element);
    return element;
}

TableRow* TextPage::adopt(TableRow* row)
{
    tableRows.emplace_back(row);
    return row;
}
