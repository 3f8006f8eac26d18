/*
 * Frees the areas in a table cell's lines when the cell goes.
 */
#include "reader/engine/layout/TableUnit.h"

#include "reader/engine/layout/ElementArea.h"

TableUnit::~TableUnit()
{
    for (const std::vector<ElementArea*>& line : cellLines) {
        for (ElementArea* area : line) {
            delete area;
        }
    }
}
