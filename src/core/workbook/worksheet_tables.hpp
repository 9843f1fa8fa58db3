// Tables on a worksheet, as far as their header rows go: a header cell's text is also the name
// of its table column (charts read series names from there), and Excel repairs a file whose
// header cells and column names disagree.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "workbook/cell_reference.hpp"
#include "workbook/workbook_records.hpp"

namespace varnex {

struct WorksheetTable {
    std::string part_name;
    std::string name;  // displayName (or name), for messages
    CellRange range;
    bool has_header_row = true;
    std::vector<std::string> column_names;  // the `name` of each tableColumn, unescaped
};

// Absent when the part has no root with a readable `ref`. Reader errors are Xml errors.
Result<std::optional<WorksheetTable>> parse_worksheet_table(std::string part_name, std::string_view xml);

// A header cell's text as a column name: line feed, carriage return and tab as "_x000a_",
// "_x000d_" and "_x0009_", as attribute values cannot keep them.
std::string table_column_name(std::string_view header_text);

// New column names by table part name, then by column index.
using TableColumnRenames = std::map<std::string, std::map<std::size_t, std::string>>;

// Brings the updates of header cells in line with their tables: a number written to a header
// cell is written as text (header cells hold text), and the column takes the new name.
// Clearing a header cell or writing empty text to it fails ("cell {} is a table header and
// cannot be empty"), and so do two columns of one table named alike, ignoring case ("table {}
// would have two columns named {}").
Result<TableColumnRenames> plan_table_header_updates(const std::vector<WorksheetTable>& tables, CellUpdates& updates);

// The table part with the columns at the given indexes renamed; every other byte kept.
Result<std::string> rename_table_columns(std::string_view xml, const std::map<std::size_t, std::string>& names);

}  // namespace varnex
