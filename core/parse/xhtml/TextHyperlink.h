#pragma once

// A hyperlink as the reading engine reads it from a link run's attributes:
// 1 the block of the link, 2 its number in the block, 3 its kind (15 internal,
// 37 external). The target is the book model's hyperlink map entry of
// (block, number).
struct TextHyperlink {
    TextHyperlink() = default;
    TextHyperlink(int kind, int blockIndex, int hyperlinkId) : blockIndex(blockIndex), hyperlinkId(hyperlinkId), kind(kind)
    {
    }

    int blockIndex = -1;
    int hyperlinkId = -1;
    int kind = -1;
};
