#include "json_arguments.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace varnex::py {
namespace {

using Json = nlohmann::json;

// Nesting deeper than this is refused like a syntax error, whatever the record expects.
constexpr std::size_t kMaxDepth = 64;

// The JSON reader reads through this iterator, which remembers how far it got, so that an
// event can be placed in the text (at the end of its token, where the reader stands).
struct TrackedChar {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    const char** furthest = nullptr;

    reference operator*() const { return *at; }
    TrackedChar& operator++() {
        ++at;
        *furthest = std::max(*furthest, at);
        return *this;
    }
    TrackedChar operator++(int) {
        TrackedChar before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackedChar& other) const { return at == other.at; }
};

// A record reader over the reader's events: subclasses take the values they expect and call
// fail() for anything else; nesting is bounded here.
class EventReader : public nlohmann::json_sax<Json> {
public:
    // Reads the whole text; the failure's message, if any.
    std::optional<std::string> read(std::string_view text) {
        text_ = text;
        furthest_ = text.data();
        TrackedChar first{text.data(), &furthest_};
        TrackedChar last{text.data() + text.size(), &furthest_};
        if (Json::sax_parse(first, last, this)) return std::nullopt;
        return error_.value_or("JSON text could not be read");
    }

    bool null() override { return value("null"); }
    bool boolean(bool) override { return value("boolean"); }
    bool number_integer(number_integer_t) override { return value("number"); }
    bool number_unsigned(number_unsigned_t) override { return value("number"); }
    bool number_float(number_float_t, const string_t&) override { return value("number"); }
    bool binary(binary_t&) override { return value("binary"); }
    bool string(string_t& text) override { return on_string(text); }
    bool start_object(std::size_t) override { return enter() && on_start("object"); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave() && on_end(); }
    bool start_array(std::size_t) override { return enter() && on_start("array"); }
    bool end_array() override { return leave() && on_end(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        // The reader's text is "[json.exception.parse_error.N] parse error at line L, column C: {}".
        const std::string_view what = error.what();
        const auto colon = what.find(": ");
        fail_at(colon == std::string_view::npos ? what : what.substr(colon + 2), position);
        return false;
    }

protected:
    // The depth after a start event (1 for the outermost array or object).
    std::size_t depth() const { return depth_; }
    // "{description} at line {} column {}", placed where the reader stands.
    bool fail(std::string_view description) {
        fail_at(description, static_cast<std::size_t>(furthest_ - text_.data()));
        return false;
    }
    // A message of the record itself, given as it is.
    bool fail_plain(std::string message) {
        if (!error_) error_ = std::move(message);
        return false;
    }
    bool invalid_type(std::string_view found, std::string_view expected) {
        return fail(fmt::format("invalid type: {}, expected {}", found, expected));
    }

    virtual bool value(std::string_view kind) = 0;
    virtual bool on_string(string_t& text) = 0;
    virtual bool on_start(std::string_view kind) = 0;
    virtual bool on_end() = 0;

private:
    bool enter() {
        if (++depth_ > kMaxDepth) return fail("recursion limit exceeded");
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }
    void fail_at(std::string_view description, std::size_t position) {
        if (error_) return;
        const std::string_view read = text_.substr(0, std::min(position, text_.size()));
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
        const auto newline = read.rfind('\n');
        const std::size_t column = newline == std::string_view::npos ? read.size() : read.size() - newline - 1;
        error_ = fmt::format("{} at line {} column {}", description, line, column);
    }

    std::string_view text_;
    const char* furthest_ = nullptr;
    std::size_t depth_ = 0;
    std::optional<std::string> error_;
};

// [[cell, kind, value], ...]
class CellUpdatesReader final : public EventReader {
public:
    explicit CellUpdatesReader(std::vector<WorkbookCellUpdate>& out) : out_(out) {}

private:
    static constexpr std::string_view kList = "an array of cell updates";
    static constexpr std::string_view kTriple = "a [cell, kind, value] array of strings";

    // Levels: 0 outside everything, 1 inside the list, 2 inside a triple.
    bool value(std::string_view kind) override { return misplaced(kind, depth()); }

    bool on_start(std::string_view kind) override {
        const std::size_t level = depth() - 1;
        if (kind != "array" || level > 1) return misplaced(kind, level);
        items_ = 0;
        return true;
    }

    bool on_string(string_t& text) override {
        if (depth() != 2) return misplaced("string", depth());
        if (items_ == 3) return fail(fmt::format("invalid length {}, expected {}", items_ + 1, kTriple));
        triple_[items_++] = std::move(text);
        return true;
    }

    bool on_end() override {
        if (depth() == 0) return true;
        if (items_ != 3) return fail(fmt::format("invalid length {}, expected {}", items_, kTriple));
        WorkbookCellValue value;
        const std::string& kind = triple_[1];
        if (kind == "n") value = {WorkbookCellValue::Kind::Number, std::move(triple_[2])};
        else if (kind == "s") value = {WorkbookCellValue::Kind::String, std::move(triple_[2])};
        else if (kind == "e") value = {WorkbookCellValue::Kind::Empty, {}};
        else return fail_plain(fmt::format("unsupported workbook cell kind: {}", kind));
        out_.push_back(WorkbookCellUpdate{std::move(triple_[0]), std::move(value)});
        return true;
    }

    // A value of the wrong kind where the list, a triple or one of its strings was expected.
    bool misplaced(std::string_view kind, std::size_t level) {
        return invalid_type(kind, level == 0 ? kList : level == 1 ? kTriple : std::string_view("a string"));
    }

    std::vector<WorkbookCellUpdate>& out_;
    std::string triple_[3];
    std::size_t items_ = 0;
};

}  // namespace

json::InputStatus parse_json_argument(std::string_view text, std::vector<WorkbookCellUpdate>& out) {
    out.clear();
    CellUpdatesReader reader(out);
    if (auto failure = reader.read(text)) return tl::unexpected(json::InputError{std::move(*failure)});
    return {};
}

}  // namespace varnex::py
