/*
 * Reads the placeholders_json text into a list of PlaceholderShapeSpec using nlohmann's SAX
 * parser. CountingIterator hands the parser one character at a time and writes the count read so
 * far into a size_t owned by read_placeholder_specs_json. SpecListReader holds that count by
 * reference, so errors raised in its own event handlers can be placed at the character being read.
 * The reader tracks its nesting level so that it accepts only a list of objects whose members are
 * strings or null. It stops the parse by returning false with a stored error, and take hands over
 * the specs after a successful parse.
 */
#include "slides/placeholder_json.hpp"

#include <array>
#include <iterator>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace varnex {
namespace {

// A forward walk over the text that tells how far the parser has read, so that a record error
// found in a parser event can say where it stands.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // at is the index of the current character; the end iterator is built with at equal to
    // text.size(). consumed points at the caller's counter, which every copy shares.
    CountingIterator(std::string_view text, std::size_t at, std::size_t* consumed)
        : text_(text), at_(at), consumed_(consumed) {}
    reference operator*() const { return text_[at_]; }
    // The stored value is the number of characters advanced past. For example, after reading "[{"
    // the counter holds 2.
    CountingIterator& operator++() {
        *consumed_ = ++at_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    // Only positions are compared, so the parser stops when at reaches text.size().
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

private:
    std::string_view text_;
    std::size_t at_;
    std::size_t* consumed_;
};

// The order here fixes field_of's mapping: index 0 is type, 1 orient, 2 size and 3 idx.
constexpr std::array<std::string_view, 4> kFields{"placeholder_type", "placeholder_orient", "placeholder_size",
                                                  "placeholder_idx"};

// Any index from 3 up selects placeholder_idx.
std::optional<std::string>& field_of(PlaceholderShapeSpec& spec, std::size_t index) {
    switch (index) {
        case 0: return spec.placeholder_type;
        case 1: return spec.placeholder_orient;
        case 2: return spec.placeholder_size;
        default: return spec.placeholder_idx;
    }
}

// The parser's events turned into specs. Levels: 0 the list, 1 a placeholder object, 2 a
// member value. Nothing nests deeper, so the nesting limit is never reached.
class SpecListReader {
public:
    using Json = nlohmann::json;

    // consumed is the counter that the CountingIterator pair updates, and it must outlive the
    // reader.
    SpecListReader(std::string_view text, const std::size_t& consumed) : text_(text), consumed_(consumed) {}

    // null is accepted only as a member value, where it leaves that member as nullopt.
    bool null() { return value(std::nullopt, "null"); }
    // Booleans and numbers are rejected at every level, and the message shows the value, for
    // example integer `3`.
    bool boolean(bool v) { return unexpected(fmt::format("boolean `{}`", v)); }
    bool number_integer(Json::number_integer_t v) { return unexpected(fmt::format("integer `{}`", v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return unexpected(fmt::format("integer `{}`", v)); }
    // The source text of the float is used, so the message shows the number as it was written.
    bool number_float(Json::number_float_t, const Json::string_t& text) {
        return unexpected(fmt::format("floating point `{}`", text));
    }
    // kind is formatted before v is moved into value.
    bool string(Json::string_t& v) {
        const std::string kind = fmt::format("string \"{}\"", v);
        return value(std::move(v), kind);
    }
    bool binary(Json::binary_t&) { return unexpected("binary data"); }
    // Objects are allowed only directly inside the list (level 1). Each one starts a fresh spec
    // and clears the duplicate marks.
    bool start_object(std::size_t) {
        if (level_ != 1) return unexpected("map");
        level_ = 2;
        current_ = PlaceholderShapeSpec{};
        seen_.fill(false);
        return true;
    }
    // The key must match one of kFields exactly. A repeated key in the same object, or any other
    // name, stops the parse. field_ tells value which member the next value sets.
    bool key(Json::string_t& name) {
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (name != kFields[i]) continue;
            if (seen_[i]) return fail(fmt::format("duplicate field `{}`", name));
            seen_[i] = true;
            field_ = i;
            return true;
        }
        return fail(fmt::format("unknown field `{}`, expected one of `{}`, `{}`, `{}`, `{}`", name, kFields[0],
                                kFields[1], kFields[2], kFields[3]));
    }
    // This follows only a successful start_object, so the level is 2 here. The spec is appended in
    // input order, and members missing from the object stay nullopt.
    bool end_object() {
        level_ = 1;
        specs_.push_back(std::move(current_));
        return true;
    }
    bool start_array(std::size_t) {
        // Only one top-level list is accepted. A list nested anywhere, or a second top-level list,
        // fails.
        if (level_ != 0 || started_) return unexpected("sequence");
        level_ = 1;
        started_ = true;
        return true;
    }
    bool end_array() {
        level_ = 0;
        return true;
    }
    // Syntax errors from the parser arrive here with the parser's own position. Returning false
    // ends the parse, and error uses this position instead of the counter.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& failure) {
        error_ = varnex::json::InputError{description_of(failure.what())};
        position_ = position;
        return false;
    }

    varnex::json::InputError error() const {
        // The parser counts the characters it read; the last of them is where it stopped.
        const std::size_t at = position_ ? *position_ : consumed_;
        // For example, a failure after 5 characters have been read points at index 4. A count of
        // 0, meaning nothing was read, maps to 0.
        return varnex::json::input_error_at(text_, at == 0 ? 0 : at - 1, error_.message);
    }
    std::vector<PlaceholderShapeSpec> take() { return std::move(specs_); }

private:
    // The parser's message without its "[json.exception...] parse error at line.., column..: ".
    static std::string description_of(std::string_view what) {
        // Only the text after the first ": " following "parse error" is kept. A message that lacks
        // either part is returned whole.
        if (const auto at = what.find("parse error"); at != std::string_view::npos)
            if (const auto colon = what.find(": ", at); colon != std::string_view::npos) return std::string(what.substr(colon + 2));
        return std::string(what);
    }

    // Strings and null count as values only at level 2, and field_ is the member named by the
    // preceding key.
    bool value(std::optional<std::string> v, std::string_view kind) {
        if (level_ != 2) return unexpected(kind);
        field_of(current_, field_) = std::move(v);
        return true;
    }

    bool unexpected(std::string_view kind) {
        static constexpr std::string_view kExpected[] = {"a list of placeholder objects", "a placeholder object",
                                                         "a string or null"};
        // The level selects what was expected: 0 the list, 1 an object, 2 a string or null. min
        // clamps any larger level to 2.
        return fail(fmt::format("invalid type: {}, expected {}", kind, kExpected[std::min<std::size_t>(level_, 2)]));
    }

    bool fail(std::string description) {
        error_ = varnex::json::InputError{std::move(description)};
        return false;
    }

    std::string_view text_;
    const std::size_t& consumed_;
    // 0 outside the list, 1 inside it, 2 inside a placeholder object.
    std::size_t level_ = 0;
    bool started_ = false;
    std::size_t field_ = 0;
    std::array<bool, kFields.size()> seen_{};
    PlaceholderShapeSpec current_;
    std::vector<PlaceholderShapeSpec> specs_;
    varnex::json::InputError error_;
    // Set only by parse_error. When it is empty, error falls back to the shared counter.
    std::optional<std::size_t> position_;
};

}  // namespace

json::InputResult<std::vector<PlaceholderShapeSpec>> read_placeholder_specs_json(std::string_view text) {
    std::size_t consumed = 0;
    SpecListReader reader(text, consumed);
    bool read = false;
    try {
        // sax_parse returns false as soon as a handler returns false.
        read = nlohmann::json::sax_parse(CountingIterator(text, 0, &consumed),
                                         CountingIterator(text, text.size(), &consumed), &reader);
    } catch (const nlohmann::json::exception& failure) {
        // A thrown failure is placed at the last character counted, in the same way as
        // SpecListReader::error.
        return tl::unexpected(json::input_error_at(text, consumed == 0 ? 0 : consumed - 1, failure.what()));
    }
    if (!read) return tl::unexpected(reader.error());
    // Reached only when every event handler returned true.
    return reader.take();
}

json::InputStatus parse_json_argument(std::string_view text, std::vector<PlaceholderShapeSpec>& specs) {
    auto read = read_placeholder_specs_json(text);
    // On failure, specs keeps its previous contents. On success, they are replaced.
    if (!read) return tl::unexpected(std::move(read).error());
    specs = std::move(*read);
    return {};
}

}  // namespace varnex
