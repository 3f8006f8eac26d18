#pragma once

#include <vector>

class ElementArea;
class Position;
class Stress;
class TextLine;

// A mark, search hit or the selection as it relates to a laid-out page.
class AbstractTextStressBase {
public:
    virtual ~AbstractTextStressBase() = default;
    virtual Stress* getStress() = 0;
    virtual bool isEmpty() = 0;
    virtual Position* getStartPosition() = 0;
    virtual Position* getEndPosition() = 0;
    virtual ElementArea* getStartArea(std::vector<TextLine*>* lines) = 0;
    virtual ElementArea* getEndArea(std::vector<TextLine*>* lines) = 0;
};
