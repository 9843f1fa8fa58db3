#include "base/json_input.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace varnex::json {

InputError input_error_at(std::string_view text, std::size_t offset, std::string_view description) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const auto line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const auto line_start = before.rfind('\n');
    const std::size_t column = offset - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return InputError{fmt::format("{} at line {} column {}", description, line, column)};
}

}  // namespace varnex::json
