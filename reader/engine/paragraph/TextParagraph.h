#pragma once

#include "reader/engine/paragraph/ParagraphDataInfo.h"

// A paragraph's bytes handed from the builder to the decoder.
struct TextParagraph {
    int blockIndex = 0;
    int paragraphIndex = 0;
    ParagraphDataInfo info;
};
