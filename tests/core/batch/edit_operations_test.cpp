/*
 * Tests decoding of an edit batch from JSON text: a list whose elements are either an object with
 * a `type` tag and named fields, or an array with the tag first and the field values after it in
 * declaration order. A table of every operation with sample values drives the round trips and the
 * generated missing-field, duplicate-field and wrong-length cases. The remaining tests pin the
 * exact messages, with the line and column where the offending value ends, for values of the wrong
 * kind, malformed elements and over-deep nesting.
 */
#include "batch/edit_operations.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace varnex {
namespace {

// Decodes into a fresh batch and turns a failed status into the error, so a test can use either
// the batch or its message.
json::InputResult<EditBatch> decode(std::string_view text) {
    EditBatch batch;
    if (auto status = parse_json_argument(text, batch); !status) return tl::unexpected(status.error());
    return batch;
}

// Both the refusal and the whole message, position included, must match.
void expect_refused(std::string_view text, std::string_view message) {
    const auto batch = decode(text);
    ASSERT_FALSE(batch) << text;
    EXPECT_EQ(batch.error().message, message) << text;
}

// Every operation with a value for each of its fields, in declaration order.
struct Operation {
    // Value of the `type` tag as written in the JSON text.
    std::string_view tag;
    // Name of the variant as it appears in length errors, such as EditOperation::DeleteShape.
    std::string_view name;
    std::vector<std::pair<std::string, std::string>> fields;  // key, JSON value
    std::set<std::string> nullable;                           // fields that may be left out
};

// Entries follow the alternatives of EditOperation in order, which the first test relies on when
// it compares each decoded index with the entry's position; every entry except reorder_slides
// carries slide_index 1.
const std::vector<Operation>& operations() {
    // Font fields come in pairs, a set_ flag and then its value, twelve in all; only the six
    // values are in font_nullable, so the flags must always be present.
    static const std::string font_values[] = {"true", "true", "true", "false", "true", "null",
                                              "true", "2540", "true", "\"Arial\"", "true", "\"FF0000\""};
    static const std::string font_keys[] = {"set_bold", "bold", "set_italic", "italic", "set_underline",
                                            "underline", "set_size", "size", "set_name", "name", "set_color", "color"};
    const auto font = [&] {
        std::vector<std::pair<std::string, std::string>> fields;
        for (int i = 0; i < 12; ++i) fields.emplace_back(font_keys[i], font_values[i]);
        return fields;
    };
    // Appends tail to a copy of head; nested calls build the SetParagraphFontProperties fields as
    // its indices, the font pairs, then the fill and language fields.
    const auto with = [](std::vector<std::pair<std::string, std::string>> head,
                         const std::vector<std::pair<std::string, std::string>>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::set<std::string> font_nullable = {"bold", "italic", "underline", "size", "name", "color"};
    // A function-local static, so the table is built once on the first call and shared by every
    // later one.
    static const std::vector<Operation> all = {
        {"reorder_slides", "ReorderSlides", {{"slide_indices", "[2, 0, 1]"}}, {}},
        {"delete_shape", "DeleteShape", {{"slide_index", "1"}, {"shape_index", "2"}}, {}},
        {"delete_group_shape_child", "DeleteGroupShapeChild",
         {{"slide_index", "1"}, {"group_shape_id", "4"}, {"child_shape_id", "5"}}, {}},
        {"set_shape_text", "SetShapeText", {{"slide_index", "1"}, {"shape_index", "2"}, {"replacement", "\"Hi\""}}, {}},
        {"set_group_shape_child_text", "SetGroupShapeChildText",
         {{"slide_index", "1"}, {"group_index", "0"}, {"child_index", "1"}, {"replacement", "\"x\""}}, {}},
        {"set_group_shape_child_paragraph_text", "SetGroupShapeChildParagraphText",
         {{"slide_index", "1"}, {"group_index", "0"}, {"child_index", "1"}, {"paragraph_index", "2"},
          {"replacement", "\"x\""}},
         {}},
        {"set_group_shape_child_run_text", "SetGroupShapeChildRunText",
         {{"slide_index", "1"}, {"group_index", "0"}, {"child_index", "1"}, {"paragraph_index", "2"},
          {"run_index", "3"}, {"replacement", "\"x\""}},
         {}},
        {"set_paragraph_text", "SetParagraphText",
         {{"slide_index", "1"}, {"shape_index", "2"}, {"paragraph_index", "3"}, {"replacement", "\"x\""}}, {}},
        {"replace_text_run", "ReplaceTextRun", {{"slide_index", "1"}, {"run_index", "2"}, {"replacement", "\"x\""}}, {}},
        {"set_text_run_bold", "SetTextRunBold", {{"slide_index", "1"}, {"run_index", "2"}, {"bold", "true"}}, {"bold"}},
        {"set_text_run_italic", "SetTextRunItalic", {{"slide_index", "1"}, {"run_index", "2"}, {"italic", "false"}},
         {"italic"}},
        {"set_text_run_underline", "SetTextRunUnderline",
         {{"slide_index", "1"}, {"run_index", "2"}, {"underline", "true"}}, {"underline"}},
        {"set_text_run_font_size", "SetTextRunFontSize", {{"slide_index", "1"}, {"run_index", "2"}, {"size", "2540"}},
         {"size"}},
        {"set_text_run_font_name", "SetTextRunFontName",
         {{"slide_index", "1"}, {"run_index", "2"}, {"name", "\"Arial\""}}, {"name"}},
        {"set_text_run_formatting", "SetTextRunFormatting", with({{"slide_index", "1"}, {"run_index", "2"}}, font()),
         font_nullable},
        {"append_paragraph_text", "AppendParagraphText",
         {{"slide_index", "1"}, {"shape_index", "2"}, {"text", "\"x\""}}, {}},
        {"append_text_run", "AppendTextRun",
         {{"slide_index", "1"}, {"shape_index", "2"}, {"paragraph_index", "0"}, {"text", "\"x\""}}, {}},
        {"insert_paragraph_line_break", "InsertParagraphLineBreak",
         {{"slide_index", "1"}, {"shape_index", "2"}, {"paragraph_index", "0"}, {"run_slot", "1"}}, {}},
        {"set_paragraph_properties", "SetParagraphProperties",
         {{"slide_index", "1"}, {"shape_index", "2"}, {"paragraph_index", "0"}, {"set_alignment", "true"},
          {"alignment", "\"ctr\""}, {"set_level", "true"}, {"level", "2"},
          {"spacing", R"({"space_before": {"kind": "emu", "value": -5}, "line_spacing": {"kind": "multiple", "value": 1.5}})"}},
         {"alignment"}},
        {"set_paragraph_font_properties", "SetParagraphFontProperties",
         with(with({{"slide_index", "1"}, {"shape_index", "2"}, {"paragraph_index", "0"}}, font()),
              {{"set_fill_type", "true"}, {"fill_type", "\"solid\""}, {"set_language", "false"},
               {"language_id", "\"en-US\""}}),
         [&] {
             // Besides the six font values, fill_type and language_id may also be left out here,
             // while their set_ flags may not.
             auto nullable = font_nullable;
             nullable.insert({"fill_type", "language_id"});
             return nullable;
         }()},
        {"set_shape_geometry", "SetShapeGeometry",
         {{"slide_index", "1"}, {"shape_index", "2"}, {"x_emu", "-3"}, {"y_emu", "4"}, {"cx_emu", "5"}, {"cy_emu", "6"}},
         {}},
        {"set_group_shape_child_geometry", "SetGroupShapeChildGeometry",
         {{"slide_index", "1"}, {"group_index", "0"}, {"child_index", "1"}, {"x_emu", "-3"}, {"y_emu", "4"},
          {"cx_emu", "5"}, {"cy_emu", "6"}},
         {}},
        {"set_text_frame_properties", "SetTextFrameProperties",
         {{"slide_index", "1"},
          {"shape_index", "2"},
          {"properties", R"({"set_word_wrap": true, "word_wrap": "square", "set_vertical_anchor": false,
                             "set_auto_size": true, "auto_size": null, "margins": {"left": 91440, "top": -1}})"}},
         {}},
        {"replace_table_cell_text", "ReplaceTableCellText",
         {{"slide_index", "1"}, {"table_index", "0"}, {"row_index", "1"}, {"col_index", "2"}, {"replacement", "\"x\""}},
         {}},
        {"set_table_cell_merge", "SetTableCellMerge",
         {{"slide_index", "1"}, {"table_index", "0"}, {"row_min", "0"}, {"row_max", "1"}, {"col_min", "0"},
          {"col_max", "2"}, {"kind", "\"merge\""}, {"paragraphs", R"(["a", "b"])"}},
         {}},
        {"set_table_style_flags", "SetTableStyleFlags",
         {{"slide_index", "1"}, {"table_index", "0"}, {"flags", R"({"firstRow": true, "bandRow": false})"}}, {}},
        {"insert_table_row", "InsertTableRow", {{"slide_index", "1"}, {"table_index", "0"}, {"row_index", "1"}}, {}},
        {"delete_table_row", "DeleteTableRow", {{"slide_index", "1"}, {"table_index", "0"}, {"row_index", "1"}}, {}},
        {"insert_table_column", "InsertTableColumn", {{"slide_index", "1"}, {"table_index", "0"}, {"col_index", "1"}},
         {}},
        {"delete_table_column", "DeleteTableColumn", {{"slide_index", "1"}, {"table_index", "0"}, {"col_index", "1"}},
         {}},
    };
    return all;
}

// `[{"type": tag, fields...}]` without the field at `skip` and with the one at `twice` twice.
std::string as_object(const Operation& operation, std::size_t skip = -1, std::size_t twice = -1) {
    // The defaults of -1 become the largest size_t, which no index equals, so by default every
    // field appears once. For delete_shape with skip 0 the text is [{"type": "delete_shape",
    // "shape_index": 2}].
    std::string text = "[{\"type\": \"" + std::string(operation.tag) + "\"";
    for (std::size_t i = 0; i < operation.fields.size(); ++i) {
        const auto& [key, value] = operation.fields[i];
        if (i == skip) continue;
        text += ", \"" + key + "\": " + value;
        if (i == twice) text += ", \"" + key + "\": " + value;
    }
    return text + "}]";
}

// `[[tag, values...]]` with the first `count` values.
std::string as_sequence(const Operation& operation, std::size_t count) {
    std::string text = "[[\"" + std::string(operation.tag) + "\"";
    // Positions past the table's fields get "0", so count n+1 yields one extra element; count n-1
    // drops the last field, e.g. reorder_slides with count 0 gives [["reorder_slides"]].
    for (std::size_t i = 0; i < count; ++i) text += ", " + (i < operation.fields.size() ? operation.fields[i].second : "0");
    return text + "]]";
}

TEST(EditOperations, EveryTypeDecodesAndNamesEachMissingOrRepeatedField) {
    // The table must cover every alternative of the variant, no more and no fewer, or the index
    // checks below would compare against the wrong entries.
    ASSERT_EQ(operations().size(), std::variant_size_v<EditOperation>);
    for (std::size_t type = 0; type < operations().size(); ++type) {
        const Operation& operation = operations()[type];
        const std::string text = as_object(operation);
        const auto batch = decode(text);
        ASSERT_TRUE(batch) << text << ": " << batch.error().message;
        ASSERT_EQ(batch->operations.size(), 1u);
        EXPECT_EQ(batch->operations[0].index(), type) << text;
        EXPECT_EQ(edit_tag(batch->operations[0]), operation.tag);
        // Only reorder_slides, entry 0, has no slide index; every other entry gives 1.
        EXPECT_EQ(edit_slide_index(batch->operations[0]), type == 0 ? std::nullopt : std::optional<std::uint64_t>(1));

        // The same fields in order, as an array after the tag.
        const std::size_t n = operation.fields.size();
        // The array form must decode to the very same operation as the object form.
        const auto sequence = decode(as_sequence(operation, n));
        ASSERT_TRUE(sequence) << as_sequence(operation, n) << ": " << sequence.error().message;
        EXPECT_EQ(sequence->operations, batch->operations) << operation.tag;
        // Messages say "element" for one and "elements" otherwise; reorder_slides with n = 1
        // expects "with 1 element", and its short form has no values at all.
        const std::string plural = n == 1 ? "" : "s";
        const auto short_text = as_sequence(operation, n - 1);
        const auto short_batch = decode(short_text);
        ASSERT_FALSE(short_batch) << short_text;
        // Only the prefix is checked, since the column depends on the length of each operation's
        // text.
        EXPECT_TRUE(short_batch.error().message.starts_with(
            fmt::format("invalid length {}, expected struct variant EditOperation::{} with {} element{} at line 1 ",
                        n - 1, operation.name, n, plural)))
            << short_batch.error().message;
        // One value too many is refused with a different wording that leaves out the variant name.
        const auto long_batch = decode(as_sequence(operation, n + 1));
        ASSERT_FALSE(long_batch);
        EXPECT_TRUE(long_batch.error().message.starts_with(
            fmt::format("invalid length {}, expected {} element{} in sequence", n + 1, n, plural)))
            << long_batch.error().message;

        for (std::size_t i = 0; i < n; ++i) {
            const std::string& key = operation.fields[i].first;
            const std::string without = as_object(operation, i);
            const auto left_out = decode(without);
            // A nullable field may be dropped from the object form; any other dropped field must
            // be reported by its name.
            if (operation.nullable.contains(key)) {
                EXPECT_TRUE(left_out) << without;
            } else {
                ASSERT_FALSE(left_out) << without;
                EXPECT_TRUE(left_out.error().message.starts_with("missing field `" + key + "` at line "))
                    << left_out.error().message;
            }
            // Repeating a field is refused even when that field is nullable.
            const auto repeated = decode(as_object(operation, -1, i));
            ASSERT_FALSE(repeated) << key;
            EXPECT_TRUE(repeated.error().message.starts_with("duplicate field `" + key + "` at line "))
                << repeated.error().message;
        }
    }
}

TEST(EditOperations, DecodesTheValuesGiven) {
    // The unknown key `note` is skipped without error; bold left out and size given as null both
    // end up as no value.
    const auto batch = decode(R"([
        {"type": "set_shape_text", "slide_index": 0, "shape_index": 2, "replacement": "Hi", "note": 1},
        {"type": "set_text_run_bold", "slide_index": 0, "run_index": 0},
        {"type": "set_text_run_font_size", "slide_index": 3, "run_index": 1, "size": null},
        {"type": "set_shape_geometry", "slide_index": 0, "shape_index": 1, "x_emu": -9223372036854775808,
         "y_emu": 9223372036854775807, "cx_emu": 0, "cy_emu": 5},
        {"type": "set_paragraph_properties", "slide_index": 0, "shape_index": 0, "paragraph_index": 0,
         "set_alignment": false, "set_level": false, "level": 0,
         "spacing": {"space_after": {"kind": "clear"}, "line_spacing": {"kind": "multiple", "value": 1}}},
        ["reorder_slides", []]
    ])");
    ASSERT_TRUE(batch) << batch.error().message;
    ASSERT_EQ(batch->operations.size(), 6u);
    // The equality holds with `note` present, so unknown keys leave no trace in the decoded
    // operation.
    EXPECT_EQ(std::get<SetShapeText>(batch->operations[0]), (SetShapeText{.slide_index = 0, .shape_index = 2, .replacement = "Hi"}));
    EXPECT_EQ(std::get<SetTextRunBold>(batch->operations[1]).bold, std::nullopt);
    EXPECT_EQ(std::get<SetTextRunFontSize>(batch->operations[2]).size, std::nullopt);
    EXPECT_EQ(std::get<SetShapeGeometry>(batch->operations[3]).geometry,
              (ShapeGeometry{INT64_MIN, INT64_MAX, 0, 5}));
    const auto& spacing = std::get<SetParagraphProperties>(batch->operations[4]).spacing;
    // A spacing entry that is left out stays unset, while the kind clear carries no value.
    EXPECT_EQ(spacing.space_before, std::nullopt);
    EXPECT_EQ(spacing.space_after, ParagraphSpacingValue(SpacingClear{}));
    // The integer value 1 is accepted as a multiple and compares equal to 1.0.
    EXPECT_EQ(spacing.line_spacing, ParagraphSpacingValue(SpacingMultiple{1.0}));
    EXPECT_TRUE(std::get<ReorderSlides>(batch->operations[5]).slide_indices.empty());
    // An empty list is a valid batch with no operations.
    EXPECT_TRUE(decode("[]").value().operations.empty());
}

TEST(EditOperations, RefusesValuesOfTheWrongKind) {
    const auto op = [](std::string_view fields) {
        return "[{\"type\": \"set_shape_geometry\", \"slide_index\": 0, \"shape_index\": 0, " + std::string(fields) +
               "}]";
    };
    // Each column ends at the bad value: the text through -1 is 43 characters. Indices are
    // unsigned, so -1 is a wrong value, while 1.5, "1" and null are wrong types and their columns
    // move with their width.
    expect_refused(R"([{"type": "delete_shape", "slide_index": -1, "shape_index": 0}])",
                   "invalid value: integer `-1`, expected u64 at line 1 column 43");
    expect_refused(R"([{"type": "delete_shape", "slide_index": 1.5, "shape_index": 0}])",
                   "invalid type: floating point `1.5`, expected u64 at line 1 column 44");
    expect_refused(R"([{"type": "delete_shape", "slide_index": "1", "shape_index": 0}])",
                   "invalid type: string \"1\", expected u64 at line 1 column 44");
    expect_refused(R"([{"type": "delete_shape", "slide_index": null, "shape_index": 0}])",
                   "invalid type: null, expected u64 at line 1 column 45");
    // Coordinates are signed 64-bit, so one past the maximum is refused as a value, not as a type.
    expect_refused(op(R"("x_emu": 9223372036854775808, "y_emu": 2, "cx_emu": 3, "cy_emu": 4)"),
                   "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 96");
    expect_refused(R"([{"type": "set_shape_text", "slide_index": 0, "shape_index": 0, "replacement": 5}])",
                   "invalid type: integer `5`, expected a string at line 1 column 80");
    expect_refused(R"([{"type": "set_text_run_bold", "slide_index": 0, "run_index": 0, "bold": 1}])",
                   "invalid type: integer `1`, expected a boolean at line 1 column 74");
    expect_refused(R"([{"type": "reorder_slides", "slide_indices": 3}])",
                   "invalid type: integer `3`, expected a sequence at line 1 column 46");
    // Every value in flags must be a boolean, whatever its key.
    expect_refused(R"([{"type": "set_table_style_flags", "slide_index": 0, "table_index": 0, "flags": {"a": 1}}])",
                   "invalid type: integer `1`, expected a boolean at line 1 column 87");
    expect_refused(R"([{"type": "set_paragraph_properties", "slide_index": 0, "shape_index": 0, "paragraph_index": 0,
                         "set_alignment": false, "set_level": false, "level": 0, "spacing": 3}])",
                   "invalid type: integer `3`, expected struct ParagraphSpacingPatch at line 2 column 93");
    expect_refused(R"([{"type": "set_paragraph_properties", "slide_index": 0, "shape_index": 0, "paragraph_index": 0,
                         "set_alignment": false, "set_level": false, "level": 0,
                         "spacing": {"space_before": {"kind": "emu", "value": 1.5}}}])",
                   "invalid type: floating point `1.5`, expected i64 at line 3 column 81");
    // A spacing kind must be one of three names, and the message lists them in order.
    expect_refused(R"([{"type": "set_paragraph_properties", "slide_index": 0, "shape_index": 0, "paragraph_index": 0,
                         "set_alignment": false, "set_level": false, "level": 0,
                         "spacing": {"space_before": {"kind": "pt"}}}])",
                   "unknown variant `pt`, expected one of `clear`, `emu`, `multiple` at line 3 column 66");
}

TEST(EditOperations, RefusesElementsThatAreNoOperation) {
    // The top level must be an array, and each element an object or an array that starts with its
    // tag.
    expect_refused("{}", "invalid type: map, expected a sequence at line 1 column 2");
    expect_refused("[5]", "invalid type: integer `5`, expected internally tagged enum EditOperation at line 1 column 2");
    expect_refused(R"([{"slide_index": 0}])", "missing field `type` at line 1 column 19");
    // An empty array has no tag to read, so it is reported as a missing type at column 3, just
    // after its closing bracket.
    expect_refused("[[]]", "missing field `type` at line 1 column 3");
    // The tag must be a string naming a variant.
    expect_refused(R"([{"type": 3}])", "invalid type: integer `3`, expected variant identifier at line 1 column 11");
    expect_refused(R"([{"type": "set_shape_text", "type": "delete_shape"}])",
                   "duplicate field `type` at line 1 column 50");
    const auto unknown = decode(R"([{"type": "bogus"}])");
    ASSERT_FALSE(unknown);
    // The list of names runs in table order, so only its start and end are checked.
    EXPECT_TRUE(unknown.error().message.starts_with(
        "unknown variant `bogus`, expected one of `reorder_slides`, `delete_shape`, `delete_group_shape_child`, "))
        << unknown.error().message;
    EXPECT_TRUE(unknown.error().message.ends_with("`delete_table_column` at line 1 column 17"));
    // Positions count lines and columns of the text.
    expect_refused("[\n  {\"type\": \"delete_shape\",\n   \"slide_index\": 0}\n]", "missing field `shape_index` at line 3 column 20");
    expect_refused("[1,", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal "
                          "at line 1 column 3");
}

TEST(EditOperations, RefusesNestingDeeperThan64LevelsWhereverItIs) {
    // The prefix is 45 characters, and its outer bracket and brace are two levels, so the 63rd
    // added bracket, at column 108, is the 65th level; depth inside a field's value counts from
    // the document root.
    const std::string deep = "[{\"type\": \"reorder_slides\", \"slide_indices\": " + std::string(100000, '[');
    expect_refused(deep, "recursion limit exceeded at line 1 column 108");
    // 65 balanced brackets fail at the 65th opening one, before any closing bracket is reached.
    expect_refused(std::string(65, '[') + std::string(65, ']'), "recursion limit exceeded at line 1 column 65");
}

}  // namespace
}  // namespace varnex
