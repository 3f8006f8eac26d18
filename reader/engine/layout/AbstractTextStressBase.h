#pragma once

#include <array>
#include <vector>

class ElementArea;
class Position;
class Stress;
class TextLine;

// A mark, search hit or the selection as it relates to a laid-out page.
class AbstractTextStressBase {
public:
    // {left, top, right, bottom}, edges included.
    using Rectangle = std::array<int, 4>;

    virtual ~AbstractTextStressBase() = default;
    virtual Stress* getStress() = 0;
    virtual bool isEmpty() = 0;
    virtual Position* getStartPosition() = 0;
    virtual Position* getEndPosition() = 0;
    virtual ElementArea* getStartArea(std::vector<TextLine*>* lines) = 0;
    virtual ElementArea* getEndArea(std::vector<TextLine*>* lines) = 0;

    // Whether the stress touches the page [from, to) given by its cursors.
    bool intersects(Position* from, Position* to);
    // The covered areas of each line that the stress covers on the page,
    // from the area of its start on; a highlight (with or without note) sets
    // their marked flag to flag. A stress that began on an earlier page marks
    // nothing here.
    std::vector<std::vector<ElementArea*>> markStress(std::vector<TextLine*>* lines, bool flag);
    // Clears the marked flags that markStress set.
    void restore(std::vector<TextLine*>* lines);
    // One rectangle per line the stress covers on the page, from its text top
    // to its text bottom.
    std::vector<Rectangle> makeRectangle(std::vector<TextLine*>* lines);
};
