#pragma once

#include "core/foundation/css/TextStyle.h"

#include <memory>

// Reads the value of an inline style attribute. Only margin and padding are
// expanded; other shorthands are kept verbatim and so have no effect.
class StyleSheetSingleStyleParser {
public:
    // A null text gives a style with nothing set.
    static std::unique_ptr<TextStyle> parseSingleEntry(const char* text);
};
