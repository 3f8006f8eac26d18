/*
 * Builds a table row by its index and frees its units with it.
 */
#include "reader/engine/layout/TableRow.h"

#include "reader/engine/layout/TableUnit.h"

TableRow::TableRow(int rowIndex) : rowIndex(rowIndex) {}

TableRow::~TableRow() = default;
