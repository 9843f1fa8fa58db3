/*
 * Decodes the JSON text of an edit batch into typed operation records. Decoder has one read
 * overload per target type, and each overload checks the InputValue's kind before copying or
 * converting it. Records that expose fields() are read by read_fields, either by member name from
 * an object or by position from an array. Tagged unions first find their tag, then emplace the
 * matching alternative and read its fields the same way. Every failure is an InputError carrying
 * the document position, and the first failure ends decoding.
 */
#include "batch/edit_operations.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "base/error.hpp"

namespace varnex {

namespace {

using json::InputDocument;
using json::InputError;
using json::InputStatus;
using json::InputValue;
using Kind = InputValue::Kind;

// Wraps an error so the read overloads can return it as a failed status.
tl::unexpected<InputError> fail(InputError error) { return tl::unexpected(std::move(error)); }

// Lets read_fields reset a missing optional member instead of reporting a missing field.
template <class T>
constexpr bool is_optional_v = false;
template <class T>
constexpr bool is_optional_v<std::optional<T>> = true;

// The unions tagged by one of their keys: their name in messages and that key.
template <class Union>
struct TaggedUnion;
// Operations carry their tag under "type", and the unknown-variant and wrong-shape messages name
// the union "EditOperation".
template <>
struct TaggedUnion<EditOperation> {
    static constexpr std::string_view name = "EditOperation";
    static constexpr std::string_view tag_key = "type";
};
// Spacing values carry their tag under "kind".
template <>
struct TaggedUnion<ParagraphSpacingValue> {
    static constexpr std::string_view name = "ParagraphSpacingValue";
    static constexpr std::string_view tag_key = "kind";
};

// Matches the nested records that list their members through fields(); the std::variant overload
// handles tagged unions, which have no fields().
template <class T>
concept FieldRecord = requires(T& record) { record.fields([](std::string_view, auto&) {}); };

// "`a`, `b`, `c`": the tags of a union, as the unknown-variant message lists them.
template <class... A>
std::string tag_list(const std::variant<A...>*) {
    // The fold walks the alternatives in declaration order. For ParagraphSpacingValue, the first
    // step adds "`" because the list is still empty, so the result is "`clear`, `emu`,
    // `multiple`".
    std::string list;
    ((list += (list.empty() ? "`" : ", `"), list += A::names.tag, list += '`'), ...);
    return list;
}

// Reads the values of one parsed document into records.
class Decoder {
public:
    // Holds only a reference, so the document must outlive the decoder.
    explicit Decoder(const InputDocument& document) : document_(document) {}

    // Only Unsigned values are accepted. An Integer value gets its own message quoting the number,
    // and any other kind gets the generic type error.
    InputStatus read(const InputValue& value, std::uint64_t& out) const {
        if (value.kind == Kind::Unsigned) {
            out = value.unsigned_value;
            return {};
        }
        if (value.kind == Kind::Integer)
            return fail(document_.error_at(value, fmt::format("invalid value: integer `{}`, expected u64", value.integer)));
        return fail(document_.unexpected(value, "u64"));
    }
    // An Unsigned value is accepted only up to the int64 maximum; 9223372036854775808 is refused
    // with "expected i64".
    InputStatus read(const InputValue& value, std::int64_t& out) const {
        if (value.kind == Kind::Integer) {
            out = value.integer;
            return {};
        }
        if (value.kind == Kind::Unsigned) {
            if (value.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return fail(document_.error_at(
                    value, fmt::format("invalid value: integer `{}`, expected i64", value.unsigned_value)));
            out = static_cast<std::int64_t>(value.unsigned_value);
            return {};
        }
        return fail(document_.unexpected(value, "i64"));
    }
    // Integer and Unsigned values are converted directly. Float values are parsed again from their
    // source text with from_chars, which must consume all of it and give a finite result, so 1e400
    // fails with "number out of range".
    InputStatus read(const InputValue& value, double& out) const {
        if (value.kind == Kind::Integer) {
            out = static_cast<double>(value.integer);
        } else if (value.kind == Kind::Unsigned) {
            out = static_cast<double>(value.unsigned_value);
        } else if (value.kind == Kind::Float) {
            const char* end = value.text.data() + value.text.size();
            const auto [at, status] = std::from_chars(value.text.data(), end, out);
            if (status != std::errc() || at != end || !std::isfinite(out))
                return fail(document_.error_at(value, "number out of range"));
        } else {
            return fail(document_.unexpected(value, "f64"));
        }
        return {};
    }
    InputStatus read(const InputValue& value, bool& out) const {
        if (value.kind != Kind::Boolean) return fail(document_.unexpected(value, "a boolean"));
        out = value.boolean;
        return {};
    }
    InputStatus read(const InputValue& value, std::string& out) const {
        if (value.kind != Kind::String) return fail(document_.unexpected(value, "a string"));
        out = value.text;
        return {};
    }
    // JSON null empties the optional. Any other value is read into a freshly emplaced default, so
    // the optional stays engaged even if that read fails.
    template <class T>
    InputStatus read(const InputValue& value, std::optional<T>& out) const {
        if (value.kind == Kind::Null) {
            out.reset();
            return {};
        }
        return read(value, out.emplace());
    }
    // The vector takes the array's length first, and its items are read in order until the first
    // failure.
    template <class T>
    InputStatus read(const InputValue& value, std::vector<T>& out) const {
        if (value.kind != Kind::Array) return fail(document_.unexpected(value, "a sequence"));
        out.resize(value.items.size());
        for (std::size_t i = 0; i < value.items.size(); ++i) VARNEX_TRY(read(value.items[i], out[i]));
        return {};
    }
    // Keys keep their document order, and a repeated key gives a second entry rather than an
    // error.
    template <class T>
    InputStatus read(const InputValue& value, NamedValues<T>& out) const {
        if (value.kind != Kind::Object) return fail(document_.unexpected(value, "a map"));
        out.resize(value.items.size());
        for (std::size_t i = 0; i < value.items.size() && i < value.keys.size(); ++i) {
            out[i].first = value.keys[i];
            VARNEX_TRY(read(value.items[i], out[i].second));
        }
        return {};
    }
    // A nested record: an object of its fields, or an array of them in order.
    template <FieldRecord R>
    InputStatus read(const InputValue& value, R& out) const {
        // Array form reads positions from index 0, and object form passes the kObject sentinel to
        // read by name. An empty union name makes messages say "struct ParagraphSpacingPatch".
        if (value.kind != Kind::Object && value.kind != Kind::Array)
            return fail(document_.unexpected(value, fmt::format("struct {}", R::record_name)));
        return read_fields(value, value.kind == Kind::Array ? 0 : kObject, out, RecordName{{}, R::record_name});
    }
    // A union tagged by one of its keys: an object holding the tag and the fields of the
    // alternative it names, or an array of the tag followed by those fields in order.
    template <class... A>
    InputStatus read(const InputValue& value, std::variant<A...>& out) const {
        using Union = TaggedUnion<std::variant<A...>>;
        const InputValue* tag = nullptr;
        std::size_t first_field = kObject;
        // In object form a repeated tag key is a "duplicate field" error. In array form the first
        // item is the tag and fields start at index 1; an empty array leaves the tag null, which
        // gives "missing field".
        if (value.kind == Kind::Object) {
            VARNEX_TRY_ASSIGN(tag, find_member(value, Union::tag_key));
        } else if (value.kind == Kind::Array) {
            if (!value.items.empty()) tag = &value.items.front();
            first_field = 1;
        } else {
            return fail(document_.unexpected(value, fmt::format("internally tagged enum {}", Union::name)));
        }
        if (tag == nullptr) return fail(document_.error_at(value, fmt::format("missing field `{}`", Union::tag_key)));
        if (tag->kind != Kind::String) return fail(document_.unexpected(*tag, "variant identifier"));
        InputStatus status;
        // Compares the tag with each alternative's tag; the || fold stops at the first match,
        // which emplaces that alternative and keeps its read status.
        const auto try_alternative = [&]<class Alternative>(Alternative*) {
            if (tag->text != Alternative::names.tag) return false;
            status = read_fields(value, first_field, out.template emplace<Alternative>(),
                                 RecordName{Union::name, Alternative::names.name});
            return true;
        };
        // In object form the tag member itself is skipped by read_fields, because no record lists
        // "type" or "kind" among its fields.
        if ((try_alternative(static_cast<A*>(nullptr)) || ...)) return status;
        return fail(document_.error_at(*tag, fmt::format("unknown variant `{}`, expected one of {}", tag->text,
                                                         tag_list(static_cast<const std::variant<A...>*>(nullptr)))));
    }

private:
    // The maximum size_t marks object mode, so no array offset can collide with it.
    static constexpr std::size_t kObject = static_cast<std::size_t>(-1);

    // The value of member `name`, or nullptr when it is missing; "duplicate field `{}`" when it
    // is given twice.
    json::InputResult<const InputValue*> find_member(const InputValue& object, std::string_view name) const {
        const InputValue* found = nullptr;
        // A linear scan over all members, so a second occurrence is found even after the first
        // match.
        for (std::size_t i = 0; i < object.keys.size() && i < object.items.size(); ++i) {
            if (object.keys[i] != name) continue;
            if (found) return fail(document_.error_at(object.items[i], fmt::format("duplicate field `{}`", name)));
            found = &object.items[i];
        }
        return found;
    }

    // A record as messages name it: "struct variant EditOperation::SetShapeText" for an
    // alternative of a union, "struct ParagraphSpacingPatch" otherwise. Written out only for a
    // message.
    struct RecordName {
        std::string_view union_name;
        std::string_view name;
        std::string text() const {
            return union_name.empty() ? fmt::format("struct {}", name)
                                      : fmt::format("struct variant {}::{}", union_name, name);
        }
    };

    // The fields of `record` from the members of the object `container` (first_field kObject)
    // or from its items starting at `first_field`.
    template <class R>
    InputStatus read_fields(const InputValue& container, std::size_t first_field, R& record,
                            const RecordName& record_name) const {
        // The field count is taken in a separate pass because the length messages need it before
        // every member is read.
        std::size_t field_count = 0;
        record.fields([&](std::string_view, auto&) { ++field_count; });
        const bool sequence = first_field != kObject;
        std::size_t read_count = 0;
        std::optional<InputError> error;
        // fields() cannot be stopped early, so once an error is set the remaining callbacks return
        // without reading.
        record.fields([&](std::string_view name, auto& member) {
            if (error) return;
            const InputValue* value = nullptr;
            if (sequence) {
                // Example: ["set_shape_golden"…] aside, for ["set_shape_geometry", 0, 1]
                // first_field is 1. slide_index and shape_index take items 1 and 2, then x_emu
                // finds 1+2 >= 3 and reports "invalid length 2, expected struct variant
                // EditOperation::SetShapeGeometry with 6 elements". A short array fails even when
                // the missing trailing fields are optional.
                if (first_field + read_count >= container.items.size()) {
                    error = document_.error_at(container, fmt::format("invalid length {}, expected {} with {} element{}",
                                                                      read_count, record_name.text(), field_count,
                                                                      field_count == 1 ? "" : "s"));
                    return;
                }
                value = &container.items[first_field + read_count];
            } else {
                // A duplicate key fails here; an absent key yields nullptr.
                auto found = find_member(container, name);
                if (!found) {
                    error = std::move(found).error();
                    return;
                }
                value = *found;
            }
            ++read_count;
            // Only object mode can reach here with nullptr. An absent optional member is reset,
            // and any other absent member is a missing field.
            if (value == nullptr) {
                if constexpr (is_optional_v<std::remove_cvref_t<decltype(member)>>) {
                    member.reset();
                } else {
                    error = document_.error_at(container, fmt::format("missing field `{}`", name));
                }
                return;
            }
            if (auto status = read(*value, member); !status) error = std::move(status).error();
        });
        if (error) return fail(std::move(*error));
        // Object mode ignores unknown keys, but array mode refuses extra items. Eight items after
        // the tag of a six-field record give "invalid length 8, expected 6 elements in sequence".
        if (sequence && container.items.size() - first_field > field_count) {
            const std::size_t given = container.items.size() - first_field;
            return fail(document_.error_at(container, fmt::format("invalid length {}, expected {} element{} in sequence",
                                                                  given, field_count, field_count == 1 ? "" : "s")));
        }
        return {};
    }

    const InputDocument& document_;
};

}  // namespace

std::string_view edit_tag(const EditOperation& operation) {
    // Reads the static tag of whichever alternative the variant holds.
    return std::visit([](const auto& edit) { return std::remove_cvref_t<decltype(edit)>::names.tag; }, operation);
}

std::optional<std::uint64_t> edit_slide_index(const EditOperation& operation) {
    return std::visit(
        [](const auto& edit) -> std::optional<std::uint64_t> {
            // The requires-expression picks the alternatives that declare slide_index, so only
            // ReorderSlides yields nullopt.
            if constexpr (requires { edit.slide_index; }) return edit.slide_index;
            return std::nullopt;
        },
        operation);
}

json::InputStatus parse_json_argument(std::string_view text, EditBatch& out) {
    // A syntax error fails here before any decoding. The root must be an array, and on failure
    // out.operations may hold the operations read so far.
    VARNEX_TRY_ASSIGN(const InputDocument document, InputDocument::parse(text));
    return Decoder(document).read(document.root(), out.operations);
}

}  // namespace varnex
