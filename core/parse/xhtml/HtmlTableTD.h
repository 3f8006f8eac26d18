#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/parse/xhtml/HtmlElement.h"

#include <memory>

// One cell of the row being read: its style (written before its content) and
// its content, recorded until the row is laid out.
class HtmlTableTD {
public:
    std::unique_ptr<TextStyle> style;
    HtmlElementList elements;
};
