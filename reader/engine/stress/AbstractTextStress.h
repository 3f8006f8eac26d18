#pragma once

#include "reader/engine/layout/AbstractTextStressBase.h"

#include "core/foundation/model/Position.h"

// A stress over its own copies of a start and an end position.
class AbstractTextStress : public AbstractTextStressBase {
public:
    AbstractTextStress(const Position* start, const Position* end);

    bool isEmpty() override { return false; }
    Position* getStartPosition() override { return &start; }
    Position* getEndPosition() override { return &end; }
    ElementArea* getStartArea(std::vector<TextLine*>* lines) override { return position(lines, &start); }
    ElementArea* getEndArea(std::vector<TextLine*>* lines) override { return position(lines, &end); }

    // The area of the page that stands for p: the page's first area when p
    // lies before the page, null when it lies after it or nothing matches.
    static ElementArea* position(std::vector<TextLine*>* lines, const Position* p);

private:
    Position start;
    Position end;
};
