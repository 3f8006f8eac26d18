#pragma once

#include "reader/engine/traverse/TextTraverser.h"

// Counts the characters of a range: every Chinese character, letter, digit,
// space and punctuation mark counts as one.
class WordCountTraverser : public TextTraverser {
public:
    using TextTraverser::TextTraverser;

    void processWord(TextWordElement*) override { ++count; }
    QString getText() override { return QString(); }
    void processEndOfParagraph() override {}
    int getCount() const { return count; }

private:
    int count = 0;
};
