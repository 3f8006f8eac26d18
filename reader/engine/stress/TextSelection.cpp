/*
 * Keeps the selection as two area pointers that it does not own; a null start area means there is
 * no selection. initSelectionParameter begins one with both ends on the same area, after which
 * either end can be moved, and clear drops both ends.
 */
#include "reader/engine/stress/TextSelection.h"

#include "reader/engine/api/StressType.h"
#include "reader/engine/layout/ElementArea.h"

TextSelection::TextSelection() { stress.stressType = StressHighlight; }

Position* TextSelection::getStartPosition() { return startArea == nullptr ? nullptr : &startArea->position; }

Position* TextSelection::getEndPosition() { return endArea == nullptr ? nullptr : &endArea->position; }

ElementArea* TextSelection::getStartArea(std::vector<TextLine*>*) { return isEmpty() ? nullptr : startArea; }

ElementArea* TextSelection::getEndArea(std::vector<TextLine*>*) { return isEmpty() ? nullptr : endArea; }

void TextSelection::initSelectionParameter(ElementArea* area)
{
    // Clearing first keeps the note text of the former selection out of the new one.
    clear();
    startArea = area;
    endArea = area;
    selected = true;
}

void TextSelection::clear()
{
    selected = false;
    startArea = nullptr;
    endArea = nullptr;
    stress.commentcontent.clear();
    stress.stressType = StressHighlight;
}

void TextSelection::setStartPosition(ElementArea* area)
{
    // Without a started selection a move is dropped, so one end is never set alone.
    if (area != nullptr && !isEmpty()) {
        startArea = area;
    }
}

void TextSelection::setEndPosition(ElementArea* area)
{
    if (area != nullptr && !isEmpty()) {
        endArea = area;
    }
}
