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
    // Whether the stress gives its letters the marked colour: a highlight,
    // with or without note.
    bool marksLetters();
    // Sets the marked flag (the highlighted letters' colour) of the page's
    // areas that a highlight (with or without note) covers, also when it
    // began on an earlier page; other kinds mark nothing.
    void markStress(std::vector<TextLine*>* lines);
    // One rectangle per line the stress covers on the page, from its text top
    // to its text bottom.
    std::vector<Rectangle> makeRectangle(std::vector<TextLine*>* lines);
};
