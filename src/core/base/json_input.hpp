// JSON arguments that carry records (adjustment guides, path operations, ...): the text is read
// into a small tree that remembers where each value ends, so that every failure, of the syntax
// or of the records read from it, says where it happened: "{description} at line {} column {}".
//
// Nesting is limited to 64 levels; deeper text is refused while it is read, so no reading or
// later walk can recurse without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace varnex::json {

inline constexpr std::size_t kMaxInputDepth = 64;

// The one message of a refused JSON argument, complete with its position.
struct InputError {
    std::string message;
};
template <class T>
using InputResult = tl::expected<T, InputError>;
using InputStatus = tl::expected<void, InputError>;

struct InputValue {
    enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;          // Integer: a negative whole number
    std::uint64_t unsigned_value = 0;  // Unsigned: a whole number from 0 up
    std::string text;                  // String: the value; Float: the number as written
    std::vector<InputValue> items;     // Array: the items; Object: the member values
    std::vector<std::string> keys;     // Object: the member names, parallel to `items`
    std::size_t end = 0;               // byte offset just past the value in the text
};

// A parsed JSON argument and the typed reads of its values. The text must outlive it.
class InputDocument {
public:
    static InputResult<InputDocument> parse(std::string_view text);

    const InputValue& root() const { return root_; }

    // "{description} at line {} column {}", placed at the end of `value`.
    InputError error_at(const InputValue& value, std::string_view description) const;
    // "invalid type: {what the value is}, expected {expected}".
    InputError unexpected(const InputValue& value, std::string_view expected) const;

    InputResult<const std::vector<InputValue>*> array(const InputValue& value, std::string_view expected) const;
    InputStatus object(const InputValue& value, std::string_view expected) const;
    InputResult<std::string_view> string(const InputValue& value, std::string_view expected) const;
    // A whole number within the signed 64-bit range.
    InputResult<std::int64_t> i64(const InputValue& value) const;
    // The value of member `name` of an object (checked by object()); "missing field `name`"
    // placed at the object's end. A member given twice is refused.
    InputResult<const InputValue*> member(const InputValue& object, std::string_view name) const;

private:
    InputDocument(std::string_view text, InputValue root) : text_(text), root_(std::move(root)) {}
    std::string_view text_;
    InputValue root_;
};

// "{description} at line {} column {}" for the byte offset `end` (just past the last byte read).
InputError input_error(std::string_view text, std::size_t end, std::string_view description);
// The same for the byte at `offset` itself (an offset past the end names the position after
// the last byte), for readers that report the offending byte.
InputError input_error_at(std::string_view text, std::size_t offset, std::string_view description);

}  // namespace varnex::json
