/*
 * Parses JSON argument text with nlohmann's SAX reader into an InputValue tree where each value
 * records the byte offset just past it. A tracking iterator feeds the reader and writes into a
 * shared ReadProgress how far reading has gone and whether the end was reached. TreeBuilder
 * receives the reader's events, places each value from that progress, and keeps a stack of
 * pointers to the open arrays and objects. InputDocument then offers typed reads whose failures
 * are reported as a line and column at the end of the offending value.
 */
#include "base/json_input.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace varnex::json {

namespace {

// The reader's own input: a character iterator that tells how far the reader has read and
// whether it has looked past the end, so that every value can be placed exactly.
struct ReadProgress {
    // Start of the text; every offset is measured from here.
    const char* begin = nullptr;
    // Position after the most recent increment of any iterator sharing this progress; the reader
    // moves only forward, so this is how far it has read.
    const char* furthest = nullptr;
    // Set once an iterator compared equal to the end iterator, that is, the reader found the text
    // exhausted.
    bool end_seen = false;
};

class TrackedIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedIterator(const char* at, ReadProgress* progress, bool is_end) : at_(at), progress_(progress), is_end_(is_end) {}
    reference operator*() const { return *at_; }
    TrackedIterator& operator++() {
        progress_->furthest = ++at_;
        return *this;
    }
    TrackedIterator operator++(int) {
        TrackedIterator before = *this;
        ++*this;
        return before;
    }
    // The reader asks whether it is at the end before every character it takes.
    bool operator==(const TrackedIterator& other) const {
        const bool equal = at_ == other.at_;
        // Only equality with the end iterator counts, so reaching the last character does not set
        // end_seen; only the check after it does.
        if (equal && (is_end_ || other.is_end_)) progress_->end_seen = true;
        return equal;
    }

private:
    const char* at_;
    ReadProgress* progress_;
    bool is_end_;
};

using Json = nlohmann::json;

// Builds the tree from the reader's events. Values are placed by the reader's progress: a
// token has been read whole when its event arrives, and a number one character further (the
// character that ended it), unless the text ended with it.
class TreeBuilder {
public:
    TreeBuilder(std::string_view text, ReadProgress& progress) : text_(text), progress_(progress) {}

    bool null() { return add(InputValue{}, read()); }
    bool boolean(bool value) {
        InputValue v;
        v.kind = InputValue::Kind::Boolean;
        v.boolean = value;
        return add(std::move(v), read());
    }
    bool number_integer(Json::number_integer_t value) {
        InputValue v;
        v.kind = InputValue::Kind::Integer;
        v.integer = value;
        // For "[12,3]" the reader has taken the comma (read() is 4) when it reports 12, so the
        // number ends at 3. For "12" alone it has seen the end instead, and read() of 2 is kept.
        return add(std::move(v), number_end());
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        InputValue v;
        v.kind = InputValue::Kind::Unsigned;
        v.unsigned_value = value;
        return add(std::move(v), number_end());
    }
    // The number is kept as written rather than as the double, so messages show it exactly as
    // given.
    bool number_float(Json::number_float_t, const Json::string_t& written) {
        InputValue v;
        v.kind = InputValue::Kind::Float;
        v.text = written;
        return add(std::move(v), number_end());
    }
    bool string(Json::string_t& value) {
        InputValue v;
        v.kind = InputValue::Kind::String;
        v.text = std::move(value);
        return add(std::move(v), read());
    }
    // Returning false stops the reader; the error is placed after what has been read.
    bool binary(Json::binary_t&) { return fail(read(), "binary values are not JSON"); }
    bool start_object(std::size_t) { return open(InputValue::Kind::Object); }
    bool key(Json::string_t& name) {
        // The value event that follows appends the member's value to items, keeping keys and items
        // parallel.
        open_.back()->keys.push_back(std::move(name));
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(InputValue::Kind::Array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& failure) {
        // The reader's message is "[json.exception...] parse error at line L, column C: what";
        // only the description is kept, the position is written the one way of this module.
        std::string_view what = failure.what();
        if (const auto head = what.find("parse error"); head != std::string_view::npos)
            if (const auto colon = what.find(": ", head); colon != std::string_view::npos) what.remove_prefix(colon + 2);
        // `position` counts the characters read, the faulty one included (and the end of the
        // text as one more, which the placing clamps).
        return fail(position, what);
    }

    InputValue take_root() { return std::move(root_); }
    std::optional<InputError>& error() { return error_; }

private:
    std::size_t read() const { return static_cast<std::size_t>(progress_.furthest - progress_.begin); }
    std::size_t number_end() const { return progress_.end_seen ? read() : read() - 1; }

    // A top-level scalar becomes the root; any other value is appended to the innermost open array
    // or object.
    bool add(InputValue value, std::size_t end) {
        value.end = end;
        if (open_.empty()) {
            root_ = std::move(value);
        } else {
            open_.back()->items.push_back(std::move(value));
        }
        return true;
    }
    bool open(InputValue::Kind kind) {
        // At most 64 arrays and objects may be open, so the 65th level is refused before anything
        // is added.
        if (open_.size() >= kMaxInputDepth) return fail(read(), "recursion limit exceeded");
        InputValue value;
        value.kind = kind;
        InputValue* place;
        if (open_.empty()) {
            root_ = std::move(value);
            place = &root_;
        } else {
            open_.back()->items.push_back(std::move(value));
            place = &open_.back()->items.back();
        }
        // Only the innermost open value gains items, so the places of the outer ones stay put.
        open_.push_back(place);
        return true;
    }
    bool close() {
        // The closing bracket has been read, so read() is just past it.
        open_.back()->end = read();
        open_.pop_back();
        return true;
    }
    bool fail(std::size_t end, std::string_view description) {
        // Only the first failure is kept; later calls still return false so that reading stops.
        if (!error_) error_ = input_error(text_, end, description);
        return false;
    }

    std::string_view text_;
    ReadProgress& progress_;
    InputValue root_;
    std::vector<InputValue*> open_;
    std::optional<InputError> error_;
};

// Names a value for "invalid type" messages. Both whole-number kinds read as "integer", and arrays
// and objects use the words "sequence" and "map".
std::string describe(const InputValue& value) {
    switch (value.kind) {
        case InputValue::Kind::Null: return "null";
        case InputValue::Kind::Boolean: return fmt::format("boolean `{}`", value.boolean);
        case InputValue::Kind::Integer: return fmt::format("integer `{}`", value.integer);
        case InputValue::Kind::Unsigned: return fmt::format("integer `{}`", value.unsigned_value);
        case InputValue::Kind::Float: return fmt::format("floating point `{}`", value.text);
        case InputValue::Kind::String: return fmt::format("string \"{}\"", value.text);
        case InputValue::Kind::Array: return "sequence";
        case InputValue::Kind::Object: return "map";
    }
    return "value";
}

}  // namespace

InputError input_error(std::string_view text, std::size_t end, std::string_view description) {
    end = std::min(end, text.size());
    const std::string_view read = text.substr(0, end);
    const auto line = 1 + std::count(read.begin(), read.end(), '\n');
    const std::size_t line_feed = read.rfind('\n');
    const std::size_t column = line_feed == std::string_view::npos ? end : end - line_feed - 1;
    return InputError{fmt::format("{} at line {} column {}", description, line, column)};
}

InputError input_error_at(std::string_view text, std::size_t offset, std::string_view description) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const auto line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const auto line_start = before.rfind('\n');
    const std::size_t column = offset - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return InputError{fmt::format("{} at line {} column {}", description, line, column)};
}

InputResult<InputDocument> InputDocument::parse(std::string_view text) {
    ReadProgress progress{text.data(), text.data(), false};
    TreeBuilder builder(text, progress);
    const TrackedIterator first(text.data(), &progress, false);
    const TrackedIterator last(text.data() + text.size(), &progress, true);
    const bool read = Json::sax_parse(first, last, &builder);
    // An error the builder recorded takes precedence; otherwise the reader stopped without
    // reporting one, and the failure is placed at the furthest character read.
    if (!read || builder.error()) {
        if (builder.error()) return tl::unexpected(std::move(*builder.error()));
        return tl::unexpected(input_error(text, progress.furthest - progress.begin, "invalid JSON"));
    }
    return InputDocument(text, builder.take_root());
}

InputError InputDocument::error_at(const InputValue& value, std::string_view description) const {
    return input_error(text_, value.end, description);
}

// The value is described by its kind and content, and the message is placed at the value's end.
InputError InputDocument::unexpected(const InputValue& value, std::string_view expected) const {
    return error_at(value, fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

InputResult<const std::vector<InputValue>*> InputDocument::array(const InputValue& value,
                                                                 std::string_view expected) const {
    if (value.kind != InputValue::Kind::Array) return tl::unexpected(unexpected(value, expected));
    return &value.items;
}

InputStatus InputDocument::object(const InputValue& value, std::string_view expected) const {
    if (value.kind != InputValue::Kind::Object) return tl::unexpected(unexpected(value, expected));
    return {};
}

InputResult<std::string_view> InputDocument::string(const InputValue& value, std::string_view expected) const {
    if (value.kind != InputValue::Kind::String) return tl::unexpected(unexpected(value, expected));
    return std::string_view(value.text);
}

// Integer holds the negative numbers and is returned as is. Unsigned values up to the int64
// maximum convert; 9223372036854775808 and above are refused as an invalid value rather than an
// invalid type.
InputResult<std::int64_t> InputDocument::i64(const InputValue& value) const {
    constexpr std::string_view kExpected = "a signed 64-bit integer";
    if (value.kind == InputValue::Kind::Integer) return value.integer;
    if (value.kind != InputValue::Kind::Unsigned) return tl::unexpected(unexpected(value, kExpected));
    if (value.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return tl::unexpected(error_at(value, fmt::format("invalid value: integer `{}`, expected {}",
                                                          value.unsigned_value, kExpected)));
    return static_cast<std::int64_t>(value.unsigned_value);
}

// Scans every key instead of stopping at the first match, so a second occurrence is caught. A
// non-object has no keys and so reports the field as missing; both failures are placed at the
// object's end.
InputResult<const InputValue*> InputDocument::member(const InputValue& object, std::string_view name) const {
    const InputValue* found = nullptr;
    for (std::size_t i = 0; i < object.keys.size() && i < object.items.size(); ++i) {
        if (object.keys[i] != name) continue;
        if (found) return tl::unexpected(error_at(object, fmt::format("duplicate field `{}`", name)));
        found = &object.items[i];
    }
    if (!found) return tl::unexpected(error_at(object, fmt::format("missing field `{}`", name)));
    return found;
}

}  // namespace varnex::json
