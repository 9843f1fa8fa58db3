// The operations of an edit batch: thirty typed records read from the JSON text of `edits_json`.
//
// Each operation is a record with its JSON tag (the "type" value), its variant name (used in the
// decoding messages) and `fields(f)`, which lists its members in JSON order; the decoder walks
// that list, so a record's JSON form is declared exactly once. `EditOperation` holds one of them,
// in declaration order (the order the batch's bookkeeping counts in).
//
// Adding an operation: declare its record here, add it to EditOperation at its place, and give
// it a transformer in the dispatch table of slide_edits.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json_input.hpp"

namespace varnex {

// The JSON tag of an alternative and its name in messages ("SetShapeGeometry").
struct VariantNames {
    // Matched exactly against the "type" or "kind" value of the input.
    std::string_view tag;
    // Used in messages as "struct variant EditOperation::<name>" or "struct variant
    // ParagraphSpacingValue::<name>".
    std::string_view name;
};

// ---- Nested records ----------------------------------------------------------------------------

struct SpacingClear {
    // Has no fields, so {"kind":"clear"} or ["clear"] is its whole form, and any extra array item
    // is a length error.
    static constexpr VariantNames names{"clear", "Clear"};
    template <class F>
    void fields(F&&) {}
    bool operator==(const SpacingClear&) const = default;
};
struct SpacingEmu {
    // Example: {"kind":"emu","value":12700} or ["emu", 12700]; a value above the int64 maximum is
    // refused.
    static constexpr VariantNames names{"emu", "Emu"};
    std::int64_t value = 0;
    template <class F>
    void fields(F&& f) {
        f("value", value);
    }
    bool operator==(const SpacingEmu&) const = default;
};
struct SpacingMultiple {
    static constexpr VariantNames names{"multiple", "Multiple"};
    // Accepts integer and float JSON numbers alike, as the double reader converts both.
    double value = 0;  // a multiple of the line height
    template <class F>
    void fields(F&& f) {
        f("value", value);
    }
    bool operator==(const SpacingMultiple&) const = default;
};
// One spacing of a paragraph, tagged by "kind".
using ParagraphSpacingValue = std::variant<SpacingClear, SpacingEmu, SpacingMultiple>;

// A null entry leaves that spacing alone.
struct ParagraphSpacingPatch {
    // The name that shape and length messages use for this record when it is nested under
    // "spacing".
    static constexpr std::string_view record_name = "ParagraphSpacingPatch";
    // Absent and null both leave the optional empty, so "spacing": {} or [null, null, null] is
    // accepted; only an explicit {"kind":"clear"} differs from leaving the value alone.
    std::optional<ParagraphSpacingValue> space_before;
    std::optional<ParagraphSpacingValue> space_after;
    std::optional<ParagraphSpacingValue> line_spacing;
    template <class F>
    void fields(F&& f) {
        f("space_before", space_before);
        f("space_after", space_after);
        f("line_spacing", line_spacing);
    }
    bool operator==(const ParagraphSpacingPatch&) const = default;
};

// A JSON object of named values, in document order.
template <class T>
using NamedValues = std::vector<std::pair<std::string, T>>;

// Read as a nested object or array under "properties"; messages call it "struct
// TextFramePropertiesPatch".
struct TextFramePropertiesPatch {
    static constexpr std::string_view record_name = "TextFramePropertiesPatch";
    // Plain bools are required, so leaving out any set_ flag in object form is a missing-field
    // error, while the paired optional values may be omitted.
    bool set_word_wrap = false;
    std::optional<std::string> word_wrap;
    bool set_vertical_anchor = false;
    std::optional<std::string> vertical_anchor;
    bool set_auto_size = false;
    std::optional<std::string> auto_size;
    // Required even when there is nothing to set, so an empty JSON object must be given. Keys keep
    // document order, and a repeated key yields two entries.
    NamedValues<std::int64_t> margins;
    template <class F>
    void fields(F&& f) {
        f("set_word_wrap", set_word_wrap);
        f("word_wrap", word_wrap);
        f("set_vertical_anchor", set_vertical_anchor);
        f("vertical_anchor", vertical_anchor);
        f("set_auto_size", set_auto_size);
        f("auto_size", auto_size);
        f("margins", margins);
    }
    bool operator==(const TextFramePropertiesPatch&) const = default;
};

// The run font members that run formatting and paragraph font edits share, each with its flag:
// a false flag leaves the property alone, a true one sets the value (null removes it).
struct FontFields {
    // These members are listed inline through font.fields(f), so they appear as top-level members
    // of the enclosing operation, not as a nested "font" object, and take array positions right
    // after its index fields.
    bool set_bold = false;
    // An omitted or null value is the same here, so setting with set_bold true and no bold removes
    // the property.
    std::optional<bool> bold;
    bool set_italic = false;
    std::optional<bool> italic;
    bool set_underline = false;
    std::optional<bool> underline;
    bool set_size = false;
    std::optional<std::int64_t> size;
    bool set_name = false;
    std::optional<std::string> name;
    bool set_color = false;
    std::optional<std::string> color;
    template <class F>
    void fields(F&& f) {
        f("set_bold", set_bold);
        f("bold", bold);
        f("set_italic", set_italic);
        f("italic", italic);
        f("set_underline", set_underline);
        f("underline", underline);
        f("set_size", set_size);
        f("size", size);
        f("set_name", set_name);
        f("name", name);
        f("set_color", set_color);
        f("color", color);
    }
    bool operator==(const FontFields&) const = default;
};

// ---- The operations ----------------------------------------------------------------------------

// The tag of an operation record; its name in messages is the record's own.
#define VARNEX_EDIT_RECORD(Record, tag)                 \
    static constexpr VariantNames names{tag, #Record}; \
    bool operator==(const Record&) const = default

// At most one per batch is accepted, and it is the only operation without slide_index, so
// plan_batch keeps it apart from the slide passes.
struct ReorderSlides {
    VARNEX_EDIT_RECORD(ReorderSlides, "reorder_slides");
    // Passed whole to reorder_slide_ids after every slide pass has run.
    std::vector<std::uint64_t> slide_indices;
    template <class F>
    void fields(F&& f) {
        f("slide_indices", slide_indices);
    }
};

struct DeleteShape {
    VARNEX_EDIT_RECORD(DeleteShape, "delete_shape");
    // Counts positions in the package's slide part list, not slide numbers shown to a user; an
    // index past the end is a not-found error.
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
    }
};

// Addressed by group_shape_id and child_shape_id, unlike the group_index and child_index pair of
// the other group child edits.
struct DeleteGroupShapeChild {
    VARNEX_EDIT_RECORD(DeleteGroupShapeChild, "delete_group_shape_child");
    std::uint64_t slide_index = 0;
    std::uint64_t group_shape_id = 0;
    std::uint64_t child_shape_id = 0;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("group_shape_id", group_shape_id);
        f("child_shape_id", child_shape_id);
    }
};

struct SetShapeText {
    VARNEX_EDIT_RECORD(SetShapeText, "set_shape_text");
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    std::string replacement;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
        f("replacement", replacement);
    }
};

struct SetGroupShapeChildText {
    // Field order fixes the array form: ["set_group_shape_child_text", slide, group, child, text].
    VARNEX_EDIT_RECORD(SetGroupShapeChildText, "set_group_shape_child_text");
    std::uint64_t slide_index = 0;
    std::uint64_t group_index = 0;
    std::uint64_t child_index = 0;
    std::string replacement;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("group_index", group_index);
        f("child_index", child_index);
        f("replacement", replacement);
    }
};

struct SetGroupShapeChildParagraphText {
    VARNEX_EDIT_RECORD(SetGroupShapeChildParagraphText, "set_group_shape_child_paragraph_text");
    std::uint64_t slide_index = 0;
    std::uint64_t group_index = 0;
    std::uint64_t child_index = 0;
    std::uint64_t paragraph_index = 0;
    std::string replacement;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("group_index", group_index);
        f("child_index", child_index);
        f("paragraph_index", paragraph_index);
        f("replacement", replacement);
    }
};

struct SetGroupShapeChildRunText {
    VARNEX_EDIT_RECORD(SetGroupShapeChildRunText, "set_group_shape_child_run_text");
    std::uint64_t slide_index = 0;
    std::uint64_t group_index = 0;
    std::uint64_t child_index = 0;
    std::uint64_t paragraph_index = 0;
    std::uint64_t run_index = 0;
    std::string replacement;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("group_index", group_index);
        f("child_index", child_index);
        f("paragraph_index", paragraph_index);
        f("run_index", run_index);
        f("replacement", replacement);
    }
};

struct SetParagraphText {
    VARNEX_EDIT_RECORD(SetParagraphText, "set_paragraph_text");
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    std::uint64_t paragraph_index = 0;
    std::string replacement;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
        f("paragraph_index", paragraph_index);
        f("replacement", replacement);
    }
};

// Has no shape index: the run is chosen by run_index alone within the slide.
struct ReplaceTextRun {
    VARNEX_EDIT_RECORD(ReplaceTextRun, "replace_text_run");
    std::uint64_t slide_index = 0;
    std::uint64_t run_index = 0;
    std::string replacement;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("run_index", run_index);
        f("replacement", replacement);
    }
};

struct SetTextRunBold {
    VARNEX_EDIT_RECORD(SetTextRunBold, "set_text_run_bold");
    std::uint64_t slide_index = 0;
    std::uint64_t run_index = 0;
    // Omitting the member and giving null both leave it empty.
    std::optional<bool> bold;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("run_index", run_index);
        f("bold", bold);
    }
};

struct SetTextRunItalic {
    VARNEX_EDIT_RECORD(SetTextRunItalic, "set_text_run_italic");
    std::uint64_t slide_index = 0;
    std::uint64_t run_index = 0;
    std::optional<bool> italic;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("run_index", run_index);
        f("italic", italic);
    }
};

struct SetTextRunUnderline {
    VARNEX_EDIT_RECORD(SetTextRunUnderline, "set_text_run_underline");
    std::uint64_t slide_index = 0;
    std::uint64_t run_index = 0;
    std::optional<bool> underline;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("run_index", run_index);
        f("underline", underline);
    }
};

struct SetTextRunFontSize {
    VARNEX_EDIT_RECORD(SetTextRunFontSize, "set_text_run_font_size");
    std::uint64_t slide_index = 0;
    std::uint64_t run_index = 0;
    std::optional<std::int64_t> size;  // EMU
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("run_index", run_index);
        f("size", size);
    }
};

struct SetTextRunFontName {
    VARNEX_EDIT_RECORD(SetTextRunFontName, "set_text_run_font_name");
    std::uint64_t slide_index = 0;
    std::uint64_t run_index = 0;
    std::optional<std::string> name;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("run_index", run_index);
        f("name", name);
    }
};

// The font members are flattened, so the array form has 14 fields after the tag: the two indices,
// then the six flag and value pairs.
struct SetTextRunFormatting {
    VARNEX_EDIT_RECORD(SetTextRunFormatting, "set_text_run_formatting");
    std::uint64_t slide_index = 0;
    std::uint64_t run_index = 0;
    FontFields font;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("run_index", run_index);
        font.fields(f);
    }
};

struct AppendParagraphText {
    VARNEX_EDIT_RECORD(AppendParagraphText, "append_paragraph_text");
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    std::string text;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
        f("text", text);
    }
};

struct AppendTextRun {
    VARNEX_EDIT_RECORD(AppendTextRun, "append_text_run");
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    std::uint64_t paragraph_index = 0;
    std::string text;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
        f("paragraph_index", paragraph_index);
        f("text", text);
    }
};

struct InsertParagraphLineBreak {
    VARNEX_EDIT_RECORD(InsertParagraphLineBreak, "insert_paragraph_line_break");
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    std::uint64_t paragraph_index = 0;
    // Read as a plain u64 and required, like the other index fields.
    std::uint64_t run_slot = 0;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
        f("paragraph_index", paragraph_index);
        f("run_slot", run_slot);
    }
};

struct SetParagraphProperties {
    VARNEX_EDIT_RECORD(SetParagraphProperties, "set_paragraph_properties");
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    std::uint64_t paragraph_index = 0;
    bool set_alignment = false;
    std::optional<std::string> alignment;
    bool set_level = false;
    // A plain u64, so it must be given even when set_level is false.
    std::uint64_t level = 0;
    // Required as a whole; its own members may be omitted.
    ParagraphSpacingPatch spacing;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
        f("paragraph_index", paragraph_index);
        f("set_alignment", set_alignment);
        f("alignment", alignment);
        f("set_level", set_level);
        f("level", level);
        f("spacing", spacing);
    }
};

// Its array form has 19 fields after the tag: three indices, twelve font members, then fill type
// and language.
struct SetParagraphFontProperties {
    VARNEX_EDIT_RECORD(SetParagraphFontProperties, "set_paragraph_font_properties");
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    std::uint64_t paragraph_index = 0;
    FontFields font;
    bool set_fill_type = false;
    std::optional<std::string> fill_type;
    bool set_language = false;
    // Paired with set_language even though the names differ; only these two JSON keys are read.
    std::optional<std::string> language_id;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
        f("paragraph_index", paragraph_index);
        font.fields(f);
        f("set_fill_type", set_fill_type);
        f("fill_type", fill_type);
        f("set_language", set_language);
        f("language_id", language_id);
    }
};

// A position and size in EMU.
struct ShapeGeometry {
    std::int64_t x_emu = 0;
    std::int64_t y_emu = 0;
    std::int64_t cx_emu = 0;
    std::int64_t cy_emu = 0;
    template <class F>
    void fields(F&& f) {
        f("x_emu", x_emu);
        f("y_emu", y_emu);
        f("cx_emu", cx_emu);
        f("cy_emu", cy_emu);
    }
    bool operator==(const ShapeGeometry&) const = default;
};

// Six fields after the tag in array form: slide_index, shape_index, x_emu, y_emu, cx_emu, cy_emu.
struct SetShapeGeometry {
    VARNEX_EDIT_RECORD(SetShapeGeometry, "set_shape_geometry");
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    ShapeGeometry geometry;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
        geometry.fields(f);
    }
};

// Seven fields after the tag in array form, as the group and child indices come before the four
// geometry members.
struct SetGroupShapeChildGeometry {
    VARNEX_EDIT_RECORD(SetGroupShapeChildGeometry, "set_group_shape_child_geometry");
    std::uint64_t slide_index = 0;
    std::uint64_t group_index = 0;
    std::uint64_t child_index = 0;
    ShapeGeometry geometry;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("group_index", group_index);
        f("child_index", child_index);
        geometry.fields(f);
    }
};

struct SetTextFrameProperties {
    VARNEX_EDIT_RECORD(SetTextFrameProperties, "set_text_frame_properties");
    std::uint64_t slide_index = 0;
    std::uint64_t shape_index = 0;
    // Nested under "properties" as an object or array, unlike the flattened font and geometry
    // members.
    TextFramePropertiesPatch properties;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("shape_index", shape_index);
        f("properties", properties);
    }
};

struct ReplaceTableCellText {
    VARNEX_EDIT_RECORD(ReplaceTableCellText, "replace_table_cell_text");
    std::uint64_t slide_index = 0;
    std::uint64_t table_index = 0;
    std::uint64_t row_index = 0;
    std::uint64_t col_index = 0;
    std::string replacement;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("table_index", table_index);
        f("row_index", row_index);
        f("col_index", col_index);
        f("replacement", replacement);
    }
};

// All six indices and kind are required, and paragraphs must be a JSON array of strings, possibly
// empty.
struct SetTableCellMerge {
    VARNEX_EDIT_RECORD(SetTableCellMerge, "set_table_cell_merge");
    std::uint64_t slide_index = 0;
    std::uint64_t table_index = 0;
    std::uint64_t row_min = 0;
    std::uint64_t row_max = 0;
    std::uint64_t col_min = 0;
    std::uint64_t col_max = 0;
    std::string kind;
    std::vector<std::string> paragraphs;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("table_index", table_index);
        f("row_min", row_min);
        f("row_max", row_max);
        f("col_min", col_min);
        f("col_max", col_max);
        f("kind", kind);
        f("paragraphs", paragraphs);
    }
};

struct SetTableStyleFlags {
    VARNEX_EDIT_RECORD(SetTableStyleFlags, "set_table_style_flags");
    std::uint64_t slide_index = 0;
    std::uint64_t table_index = 0;
    // Keys keep document order, and the object must be present even when it is empty.
    NamedValues<bool> flags;
    template <class F>
    void fields(F&& f) {
        f("slide_index", slide_index);
        f("table_index", table_index);
        f("flags", flags);
    }
};

// The four table structure edits: one table and one row or column position.
#define VARNEX_TABLE_LINE_EDIT(Record, tag, index_name)   \
    struct Record {                                       \
        VARNEX_EDIT_RECORD(Record, tag);                  \
        std::uint64_t slide_index = 0;                    \
        std::uint64_t table_index = 0;                    \
        std::uint64_t index_name = 0;                     \
        template <class F>                                \
        void fields(F&& f) {                              \
            f("slide_index", slide_index);                \
            f("table_index", table_index);                \
            f(#index_name, index_name);                   \
        }                                                 \
    }
// Each of these four records has three fields, and only the third one's JSON name differs:
// row_index for rows, col_index for columns.
VARNEX_TABLE_LINE_EDIT(InsertTableRow, "insert_table_row", row_index);
VARNEX_TABLE_LINE_EDIT(DeleteTableRow, "delete_table_row", row_index);
VARNEX_TABLE_LINE_EDIT(InsertTableColumn, "insert_table_column", col_index);
VARNEX_TABLE_LINE_EDIT(DeleteTableColumn, "delete_table_column", col_index);
#undef VARNEX_TABLE_LINE_EDIT
#undef VARNEX_EDIT_RECORD

// One operation of a batch; the alternatives in declaration order.
using EditOperation = std::variant<
    ReorderSlides, DeleteShape, DeleteGroupShapeChild, SetShapeText, SetGroupShapeChildText,
    SetGroupShapeChildParagraphText, SetGroupShapeChildRunText, SetParagraphText, ReplaceTextRun, SetTextRunBold,
    SetTextRunItalic, SetTextRunUnderline, SetTextRunFontSize, SetTextRunFontName, SetTextRunFormatting,
    AppendParagraphText, AppendTextRun, InsertParagraphLineBreak, SetParagraphProperties,
    SetParagraphFontProperties, SetShapeGeometry, SetGroupShapeChildGeometry, SetTextFrameProperties,
    ReplaceTableCellText, SetTableCellMerge, SetTableStyleFlags, InsertTableRow, DeleteTableRow,
    InsertTableColumn, DeleteTableColumn>;

// The JSON tag of the operation ("set_shape_text").
std::string_view edit_tag(const EditOperation& operation);
// The slide an operation addresses; none for the slide reorder.
std::optional<std::uint64_t> edit_slide_index(const EditOperation& operation);

// The decoded `edits_json`: the operations in batch order.
struct EditBatch {
    // Kept in batch order; plan_batch preserves this order within each slide.
    std::vector<EditOperation> operations;
};

// Reads `edits_json`: a JSON array whose elements are objects tagged by "type" (or arrays of the
// tag followed by the fields in order). Keys an operation does not list are ignored; a field
// typed "or null" may be left out. Failures read "{description} at line {} column {}", with the
// wording of the usual JSON record readers: "missing field `{}`", "duplicate field `{}`",
// "unknown variant `{}`, expected one of ...", "invalid type: ..., expected u64", "invalid
// length 2, expected struct variant EditOperation::SetShapeGeometry with 6 elements".
json::InputStatus parse_json_argument(std::string_view text, EditBatch& out);

}  // namespace varnex
