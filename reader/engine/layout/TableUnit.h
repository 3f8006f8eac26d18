#pragma once

#include <vector>

class ElementArea;
class QTTextStyle;

// One table cell of a laid-out row. The unit owns the areas of its cell
// lines; they are never also listed in a TextLine.
class TableUnit {
public:
    TableUnit() = default;
    ~TableUnit();
    TableUnit(const TableUnit&) = delete;
    TableUnit& operator=(const TableUnit&) = delete;

    // Null for an ordinary cell; itself when it starts a rowspan; the spanning
    // cell above for the placeholder of a rowspan's continuation. Not owned.
    TableUnit* master = nullptr;
    int rowIndex = 0;
    int y = 0;
    int x = 0;
    int width = 0;
    int height = 0;
    int contentHeight = 0;
    int rowspan = 0;
    QTTextStyle* style = nullptr;
    std::vector<std::vector<ElementArea*>> cellLines;
    std::vector<int> lineHeights;
};
