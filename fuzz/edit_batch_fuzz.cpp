// Decodes arbitrary `edits_json` text and applies batches to arbitrary slide XML. Two modes,
// chosen by the first byte:
// - JSON: the next two bytes give the length of an edits text, the rest is a slide; the text is
//   decoded and, when it decodes, its slide operations run on the slide and its reorder on it as
//   a presentation;
// - operations: the operations are made from the bytes (three each, as many as the second byte
//   says, up to 15), so that the transformers see many more slides than valid JSON would reach.
// Checks: no crash or runaway; applying the edits element by element gives exactly what reading
// the whole slide for each edit gives (text, count, released relationships, or a failure); an
// output of a slide the reader reads to the end is again read to the end; no output holds a
// character XML cannot hold unless the input or a text did; a batch of table structure edits
// that succeeds leaves its last table a valid grid.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "batch/edit_operations.hpp"
#include "batch/slide_edits.hpp"
#include "fuzz_check.hpp"
#include "slides/slide_list.hpp"
#include "text/table_grid.hpp"
#include "xml/xml_events.hpp"

using namespace varnex;

namespace {

bool reads_to_the_end(std::string_view xml) {
    xml::Reader reader(xml);
    for (;;) {
        const auto event = reader.next();
        if (!event) return false;
        if (event->kind == xml::EventKind::Eof) return true;
    }
}

bool holds_only_xml_characters(std::string_view text) { return !xml::first_character_xml_cannot_hold(text); }

// The table a table structure edit addresses.
std::optional<std::uint64_t> table_index_of(const EditOperation& operation) {
    return std::visit(
        [](const auto& edit) -> std::optional<std::uint64_t> {
            using Edit = std::remove_cvref_t<decltype(edit)>;
            if constexpr (std::is_same_v<Edit, InsertTableRow> || std::is_same_v<Edit, DeleteTableRow> ||
                          std::is_same_v<Edit, InsertTableColumn> || std::is_same_v<Edit, DeleteTableColumn> ||
                          std::is_same_v<Edit, SetTableCellMerge> || std::is_same_v<Edit, SetTableStyleFlags>)
                return edit.table_index;
            return std::nullopt;
        },
        operation);
}

void apply_batch(const std::vector<EditOperation>& operations, std::string_view slide) {
    std::vector<const EditOperation*> slide_operations;
    for (const EditOperation& operation : operations) {
        if (const auto* reorder = std::get_if<ReorderSlides>(&operation)) {
            const auto reordered = reorder_slide_ids(slide, reorder->slide_indices);
            if (reordered && reads_to_the_end(slide)) FUZZ_CHECK(reads_to_the_end(reordered->xml));
            if (reordered && reordered->count == 0) FUZZ_CHECK(reordered->xml == slide);
            continue;
        }
        if (check_edit_values(operation)) slide_operations.push_back(&operation);
    }
    const auto result = apply_slide_edit_operations(slide, slide_operations);
    // Element by element, the edits give what they give read on the whole slide each.
    const auto whole = apply_slide_edit_operations(slide, slide_operations, SlideEditMode::WholeSlide);
    FUZZ_CHECK(result.has_value() == whole.has_value());
    if (!result) return;
    FUZZ_CHECK(result->xml == whole->xml && result->count == whole->count &&
               result->released_relationship_ids == whole->released_relationship_ids);
    if (reads_to_the_end(slide)) FUZZ_CHECK(reads_to_the_end(result->xml));
    // A table that a structure edit left is again a valid grid.
    if (!slide_operations.empty() && std::all_of(slide_operations.begin(), slide_operations.end(),
                                                  [](const EditOperation* operation) { return table_index_of(*operation); }))
        FUZZ_CHECK(inspect_slide_table(result->xml, *table_index_of(*slide_operations.back())).has_value());
    if (holds_only_xml_characters(slide)) FUZZ_CHECK(holds_only_xml_characters(result->xml));
}

// An operation from three bytes: its kind, then two small indexes.
EditOperation operation_from(const std::uint8_t* bytes) {
    const std::uint64_t a = bytes[1] & 7, b = bytes[2] & 7;
    const ShapeGeometry geometry{-static_cast<std::int64_t>(a), 1, 2, static_cast<std::int64_t>(b)};
    const std::uint64_t c = (bytes[1] >> 3) & 3, d = (bytes[2] >> 3) & 3;  // paragraph and run or slot
    const unsigned variant = bytes[0] / 26;  // what the table and run edits take from the kind byte
    const std::uint64_t table = variant & 1, line = a & 3;
    const std::optional<bool> flag = b & 1 ? std::optional<bool>(b & 2) : std::nullopt;
    switch (bytes[0] % 26) {
        case 0: return DeleteShape{.shape_index = a};
        case 1: return DeleteGroupShapeChild{.group_shape_id = a, .child_shape_id = b};
        case 2: return SetShapeText{.shape_index = a, .replacement = "x\ny"};
        case 3: return SetParagraphText{.shape_index = a, .paragraph_index = b, .replacement = "p&"};
        case 4: return ReplaceTextRun{.run_index = a, .replacement = b & 1 ? "r\vs" : "r"};
        case 5: return SetShapeGeometry{.shape_index = a, .geometry = geometry};
        case 6: return SetGroupShapeChildGeometry{.group_index = a, .child_index = b, .geometry = geometry};
        case 7: return ReplaceTableCellText{.table_index = a >> 1, .row_index = a & 1, .col_index = b, .replacement = "c"};
        case 8: return AppendParagraphText{.shape_index = a, .text = "n\nv\v&"};
        case 9: return AppendTextRun{.shape_index = a, .paragraph_index = b, .text = "&\n\v"};
        case 10: return InsertParagraphLineBreak{.shape_index = a, .paragraph_index = c, .run_slot = d};
        case 11: return SetGroupShapeChildText{.group_index = a >> 2, .child_index = b, .replacement = "g\n\v&"};
        case 12:
            return SetGroupShapeChildParagraphText{.group_index = a >> 2, .child_index = b, .paragraph_index = c,
                                                   .replacement = "gp\v&"};
        case 13:
            return SetGroupShapeChildRunText{.group_index = a >> 2, .child_index = b, .paragraph_index = c,
                                             .run_index = d, .replacement = bytes[2] & 0x80 ? "gr" : "g\vr"};
        case 14: return InsertTableRow{.table_index = table, .row_index = line};
        case 15: return DeleteTableRow{.table_index = table, .row_index = line};
        case 16: return InsertTableColumn{.table_index = table, .col_index = line};
        case 17: return DeleteTableColumn{.table_index = table, .col_index = line};
        case 18:
            return SetTableCellMerge{.table_index = table, .row_min = a & 1, .row_max = a >> 1, .col_min = b & 1,
                                     .col_max = b >> 1, .kind = (variant & 2) ? "unmerge" : (variant & 8) ? "join" : "merge",
                                     .paragraphs = (variant & 4) ? std::vector<std::string>{"m", "n\nx"}
                                                                 : std::vector<std::string>{}};
        case 19:
            return SetTableStyleFlags{.table_index = table,
                                      .flags = {{"firstRow", (a & 1) != 0}, {(variant & 2) ? "bandCol" : "rtl", (b & 1) != 0}}};
        // Formatting: the values come from the bits, a size of 100 EMU (refused) among them.
        case 20:
            return SetTextRunFormatting{.run_index = a, .font = {.set_bold = (b & 1) != 0, .bold = flag,
                                                                 .set_size = (b & 4) != 0, .size = 1800 * 127,
                                                                 .set_name = (b & 2) != 0, .name = "F&",
                                                                 .set_color = b > 4, .color = "a1B2c3"}};
        case 21:  // the single-property run edits
            switch (variant % 4) {
                case 0: return SetTextRunBold{.run_index = a, .bold = flag};
                case 1: return SetTextRunItalic{.run_index = a, .italic = flag};
                case 2: return SetTextRunFontName{.run_index = a, .name = b & 4 ? std::nullopt : std::optional<std::string>(b & 2 ? "" : "Serif")};
                default: return SetTextRunFontSize{.run_index = a, .size = b == 7 ? std::nullopt : std::optional<std::int64_t>(100 + 12700 * b)};
            }
        case 22: return SetTextRunUnderline{.run_index = a, .underline = flag};
        case 23:
            return SetParagraphProperties{.shape_index = a, .paragraph_index = b >> 1, .set_alignment = true,
                                          .alignment = b & 1 ? std::optional<std::string>("ctr") : std::nullopt,
                                          .set_level = (b & 2) != 0, .level = b,
                                          .spacing = {.space_before = SpacingClear{}, .line_spacing = SpacingMultiple{0.5 * b}}};
        case 24:
            return SetParagraphFontProperties{.shape_index = a, .paragraph_index = b & 3,
                                              .font = {.set_italic = true, .italic = flag},
                                              .set_fill_type = (b & 4) != 0,
                                              .fill_type = b & 1 ? std::optional<std::string>("solid") : std::nullopt,
                                              .set_language = true, .language_id = "en-US"};
        default:
            return SetTextFrameProperties{.shape_index = a, .properties = {.set_word_wrap = (b & 1) != 0, .word_wrap = "none",
                                                                           .set_auto_size = true,
                                                                           .auto_size = b & 2 ? "shape" : b & 4 ? "none" : "normal",
                                                                           .margins = {{"left", std::int64_t(b)}, {"bottom", -std::int64_t(b)}}}};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const bool from_json = (data[0] & 1) != 0;
    if (from_json) {
        const std::size_t json_size = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
        const std::string_view json(reinterpret_cast<const char*>(data + 3), json_size);
        const std::string_view slide(reinterpret_cast<const char*>(data + 3 + json_size), size - 3 - json_size);
        EditBatch batch;
        if (parse_json_argument(json, batch)) {
            for (const EditOperation& operation : batch.operations) FUZZ_CHECK(!edit_tag(operation).empty());
            apply_batch(batch.operations, slide);
        }
        return 0;
    }
    const std::size_t count = std::min<std::size_t>(data[1] & 15, (size - 2) / 3);
    std::vector<EditOperation> operations;
    for (std::size_t i = 0; i < count; ++i) operations.push_back(operation_from(data + 2 + 3 * i));
    const std::size_t used = 2 + 3 * count;
    apply_batch(operations, std::string_view(reinterpret_cast<const char*>(data + used), size - used));
    return 0;
}
