#pragma once

#include <memory>
#include <vector>

class TableUnit;

// One laid-out table row; owns its units, placeholders of rowspans included.
class TableRow {
public:
    explicit TableRow(int rowIndex);
    ~TableRow();
    TableRow(const TableRow&) = delete;
    TableRow& operator=(const TableRow&) = delete;

    int rowIndex;
    int height = 0;
    std::vector<std::unique_ptr<TableUnit>> units;
};
