// JSON-text arguments that carry records. A text that cannot be read as its records fails
// with the reader's one-line description and where it stands: "{} at line {} column {}".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace varnex::json {

// Raised to Python as RuntimeError with the message alone (no error-kind prefix).
struct InputError {
    std::string message;
};

template <class T>
using InputResult = tl::expected<T, InputError>;

// Readers refuse nesting deeper than this before it can cost a deep recursion anywhere.
inline constexpr std::size_t kMaxInputDepth = 64;

// "{description} at line {line} column {column}" for the byte at `offset` of `text` (1-based
// line and column; an offset past the end names the position after the last byte).
InputError input_error_at(std::string_view text, std::size_t offset, std::string_view description);

}  // namespace varnex::json
