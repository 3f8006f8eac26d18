#pragma once

#include "reader/engine/traverse/TextTraverser.h"

// Collects the text of a range, a line feed after each paragraph.
class TextBuildTraverser : public TextTraverser {
public:
    using TextTraverser::TextTraverser;

    void processWord(TextWordElement* word) override;
    QString getText() override { return text; }
    void processEndOfParagraph() override { text += QLatin1Char('\n'); }

private:
    QString text;
};
