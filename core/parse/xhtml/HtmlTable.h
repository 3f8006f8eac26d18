#pragma once

#include "core/parse/xhtml/HtmlTableTR.h"

#include <memory>

// An open table laid out as a table: holds its row while the row's cells are
// read; the row is released once it has been written.
class HtmlTable {
public:
    std::unique_ptr<HtmlTableTR> row;
};
