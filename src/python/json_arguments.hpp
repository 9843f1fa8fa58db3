// JSON-text arguments that carry records. The call frame converts such an argument as text and,
// once every argument has converted, parses it with the overload of `parse_json_argument` for
// the core parameter's type. A parse failure raises RuntimeError with the reader's one-line
// description, "{} at line {} column {}", and no note (the argument itself converted fine).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>
#include <vector>

#include "workbook/workbook_records.hpp"

namespace varnex::py {

// `cells_json`: an array of [cell, kind, value] string triples; kind "n" number, "s" string,
// "e" empty (value ignored). Any other kind raises "unsupported workbook cell kind: {}".
bool parse_json_argument(std::string_view text, std::vector<WorkbookCellUpdate>& out);

}  // namespace varnex::py
