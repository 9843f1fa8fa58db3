// The input records of a workbook cell update and the updates as the worksheet rewrite uses them.
#pragma once

#include <map>
#include <set>
#include <string>

#include "workbook/cell_reference.hpp"

namespace varnex {

struct WorkbookCellValue {
    enum class Kind { Number, String, Empty };
    Kind kind = Kind::Empty;
    std::string text;  // Number: the number as written; String: the text; Empty: unused

    bool operator==(const WorkbookCellValue&) const = default;
};

// One update as the caller gives it: the reference text as passed ("$B$12") and the value.
struct WorkbookCellUpdate {
    std::string cell;
    WorkbookCellValue value;

    bool operator==(const WorkbookCellUpdate&) const = default;
};

// The updates by cell, the last one of each cell winning: values to write (numbers and strings)
// and cells to clear.
struct CellUpdates {
    std::map<CellPosition, WorkbookCellValue> values;
    std::set<CellPosition> cleared;
};

}  // namespace varnex
