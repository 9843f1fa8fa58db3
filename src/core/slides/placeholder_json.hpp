// The placeholders_json argument: a JSON list of placeholder objects whose members
// (placeholder_type, placeholder_orient, placeholder_size, placeholder_idx) are strings or null.
#pragma once

#include <string_view>
#include <vector>

#include "base/json_input.hpp"
#include "slides/placeholder_xml.hpp"

namespace varnex {

// Syntax errors, values of another type, unknown or repeated members fail with the reader's
// description and position. The values themselves are checked later (check_placeholder_spec).
json::InputResult<std::vector<PlaceholderShapeSpec>> read_placeholder_specs_json(std::string_view text);
// The same as a record argument of the call frame.
json::InputStatus parse_json_argument(std::string_view text, std::vector<PlaceholderShapeSpec>& specs);

}  // namespace varnex
