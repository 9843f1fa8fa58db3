// Cell values written into one worksheet of a spreadsheet package held in memory, such as the
// workbook behind a chart. Only the worksheet, the shared strings when strings are written, and
// the tables whose header cells change are rewritten; every other entry is copied raw.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "workbook/workbook_records.hpp"

namespace varnex {

// The updates by cell, a later update of a cell winning whatever its kind. Invalid input
// "invalid cell reference: {}" (the text as passed) for a reference that does not parse or
// lies outside the grid, and "cell {} value is not a finite number: {}" for a number that is
// not in the XML Schema form of a finite double.
Result<CellUpdates> collect_cell_updates(const std::vector<WorkbookCellUpdate>& cells);

// The package with the cells of the worksheet named `sheet_name` updated. Nothing is written
// anywhere; the bytes are the new package.
Result<std::vector<std::uint8_t>> update_workbook_cells(std::span<const std::uint8_t> xlsx, std::string_view sheet_name,
                                                        const std::vector<WorkbookCellUpdate>& cells);

}  // namespace varnex
