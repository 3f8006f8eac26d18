#pragma once

#include "core/foundation/text/CharDirection.h"

#include <vector>

class ElementArea;

// Right-to-left text on a line laid out a character at a time, left to
// right: the line's areas are moved to where the Unicode bidirectional
// algorithm shows them, in a simplified form (levels 0 to 2, no embeddings
// or isolates). Layout, line breaks and element order stay logical.
class TextDirection {
public:
    // The kind of an area's character; Neutral for a picture.
    static CharDirection::Kind kindOf(const ElementArea* area);
    // The levels of a line's areas in a paragraph of the given direction.
    // next: the kind of the first letter or digit after the line in its
    // paragraph, Neutral when none follows; marks that end the line read with
    // it as with text on the line.
    static std::vector<int> levels(const std::vector<ElementArea*>& areas, bool rightToLeft,
                                   CharDirection::Kind next = CharDirection::Neutral);
    // Moves the line's areas to their places in reading order and marks the
    // brackets at a right-to-left level as mirrored. A right-to-left line is
    // mirrored between left and right (its column's edges, so that it starts
    // at the right edge) or, with inPlace, within the room it takes.
    static void reorder(std::vector<ElementArea*>& areas, bool rightToLeft, int left, int right,
                        bool inPlace, CharDirection::Kind next = CharDirection::Neutral);
};
