#pragma once

#include <QString>

class AbstractReadService;
class Position;
class TextWordElement;

// Walks the characters between two positions, both included, paragraph by
// paragraph and on into the next content file, and hands each character and
// each paragraph end of a range that spans paragraphs to the subclass.
class TextTraverser {
public:
    explicit TextTraverser(AbstractReadService* service) : service(service) {}
    virtual ~TextTraverser() = default;

    virtual void processWord(TextWordElement* word) = 0;
    virtual QString getText() = 0;
    virtual void processEndOfParagraph() = 0;

    void traverse(Position* start, Position* end);

private:
    void visit(int block, int paragraph, int from, int to, bool* loaded);

    AbstractReadService* service;
};
