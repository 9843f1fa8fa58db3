// JSON-text arguments that carry records. The call frame converts such an argument as text and,
// once every argument has converted, parses it with the overload of `parse_json_argument` for
// the core parameter's type. A failure is the message the frame raises as RuntimeError (no
// note: the argument itself converted fine): the reader's one-line description written
// "{} at line {} column {}", or a message of the record itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_input.hpp"
#include "workbook/workbook_records.hpp"

namespace varnex::py {

// `cells_json`: an array of [cell, kind, value] string triples; kind "n" number, "s" string,
// "e" empty (value ignored). Any other kind fails with "unsupported workbook cell kind: {}".
json::InputStatus parse_json_argument(std::string_view text, std::vector<WorkbookCellUpdate>& out);

}  // namespace varnex::py
