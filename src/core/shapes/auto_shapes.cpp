/*
 * Builds the XML of preset-geometry auto shapes and text boxes and inserts them into a slide. Each
 * add_* operation first validates its input (the preset's display name, then the frame
 * coordinates) and then hands a callback to add_shapes_to_slide, which reserves one shape id and
 * calls the writer with it. The plain and with_text variants only fix the optional text and guides
 * of the matching with_options operation. parse_json_argument turns the JSON guide list taken by
 * the auto-shape operation into AdjustmentGuide records.
 */
#include "shapes/auto_shapes.hpp"

#include <fmt/format.h>

#include "inspect/auto_shape_names.hpp"

namespace varnex {

// Parses the whole text and requires the root to be an array whose elements are arrays of exactly
// two items, a string and then a 64-bit integer; the first failure returns its error. For [["adj",
// 25000]] the result is one guide {adj, 25000}; for [["adj"]] it is "invalid length 1, expected an
// adjustment guide [name, value]".
json::InputStatus parse_json_argument(std::string_view text, std::vector<AdjustmentGuide>& guides) {
    constexpr std::string_view kGuide = "an adjustment guide [name, value]";
    VARNEX_TRY_ASSIGN(const json::InputDocument document, json::InputDocument::parse(text));
    VARNEX_TRY_ASSIGN(const auto* pairs, document.array(document.root(), "a list of adjustment guides"));
    // Cleared only once the root is known to be an array, so a parse error or a non-array root
    // leaves `guides` untouched, while an error in a later pair leaves it holding the pairs
    // accepted before that pair.
    guides.clear();
    guides.reserve(pairs->size());
    for (const json::InputValue& pair : *pairs) {
        VARNEX_TRY_ASSIGN(const auto* items, document.array(pair, kGuide));
        if (items->size() != 2)
            return tl::unexpected(document.error_at(pair, fmt::format("invalid length {}, expected {}", items->size(), kGuide)));
        VARNEX_TRY_ASSIGN(const std::string_view name, document.string((*items)[0], "a guide name"));
        VARNEX_TRY_ASSIGN(const std::int64_t value, document.i64((*items)[1]));
        guides.push_back(AdjustmentGuide{std::string(name), value});
    }
    return {};
}

// Writes the non-visual properties, then the frame and the preset geometry with any guides; the
// text body is left to write_filled_shape_text_body.
void write_auto_shape(xml::Writer& writer, std::uint64_t id, const AutoShapeSpec& spec) {
    writer.element("p:sp").open();
    writer.element("p:nvSpPr").open();
    write_shape_identity(writer, id, spec.display_name);
    writer.element("p:cNvSpPr").empty();
    writer.element("p:nvPr").empty();
    writer.write_end("p:nvSpPr");

    writer.element("p:spPr").open();
    write_transform(writer, spec.frame);
    writer.element("a:prstGeom").attr("prst", spec.preset).open();
    writer.element("a:avLst").open();  // written open even without guides
    // A null guides pointer and an empty list both give an empty <a:avLst>; a guide {adj, 25000}
    // is written with name="adj" and fmla="val 25000".
    if (spec.guides) {
        for (const AdjustmentGuide& guide : *spec.guides)
            writer.element("a:gd").attr("name", guide.name).attr("fmla", fmt::format("val {}", guide.value)).empty();
    }
    writer.write_end("a:avLst");
    writer.write_end("a:prstGeom");
    writer.write_end("p:spPr");

    write_filled_shape_text_body(writer, spec.text);
}

// Uses a fixed "TextBox" name and a plain rectangle with no adjustments; unlike write_auto_shape,
// it writes its own text body and closes <p:sp> itself.
void write_text_box(xml::Writer& writer, std::uint64_t id, const ShapeFrame& frame,
                    std::optional<std::string_view> text) {
    writer.element("p:sp").open();
    writer.element("p:nvSpPr").open();
    write_shape_identity(writer, id, "TextBox");
    writer.element("p:cNvSpPr").attr("txBox", "1").empty();
    writer.element("p:nvPr").empty();
    writer.write_end("p:nvSpPr");

    writer.element("p:spPr").open();
    write_transform(writer, frame);
    writer.element("a:prstGeom").attr("prst", "rect").open();
    writer.element("a:avLst").empty();
    writer.write_end("a:prstGeom");
    writer.element("a:noFill").empty();
    writer.write_end("p:spPr");

    writer.element("p:txBody").open();
    // wrap="none" together with <a:spAutoFit/> asks for unwrapped text and a shape that fits its
    // text.
    writer.element("a:bodyPr").attr("wrap", "none").open();
    writer.element("a:spAutoFit").empty();
    writer.write_end("a:bodyPr");
    writer.element("a:lstStyle").empty();
    // Absent text is passed on as it is; write_shape_paragraphs, given EmptyParagraph::Plain,
    // decides what an empty body holds.
    write_shape_paragraphs(writer, text, EmptyParagraph::Plain);
    writer.write_end("p:txBody");
    writer.write_end("p:sp");
}

// The preset is resolved to its display name first, so an unsupported preset fails before the
// coordinates are checked and before add_shapes_to_slide runs.
Result<AutoShapeAddSummary> add_auto_shape_with_options(const std::string& input, const std::string& output,
                                                        std::uint64_t slide_index, const ShapeTarget& target,
                                                        std::string_view preset_geometry, std::uint64_t x_emu,
                                                        std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu,
                                                        std::optional<std::string_view> text,
                                                        const std::vector<AdjustmentGuide>& guides) {
    VARNEX_TRY_ASSIGN(const std::string display_name, auto_shape_display_name(preset_geometry));
    VARNEX_TRY_ASSIGN(const ShapeFrame frame, checked_frame(x_emu, y_emu, cx_emu, cy_emu));
    // `spec` keeps a pointer to `guides`, which is valid only for this call; that is enough
    // because the callback runs inside add_shapes_to_slide.
    const AutoShapeSpec spec{preset_geometry, display_name, frame, text, &guides};
    // A count of 1 reserves one id, so the new shape's id is added.first_id.
    VARNEX_TRY_ASSIGN(ShapesAdded added,
                      add_shapes_to_slide(input, output, slide_index, target, 1,
                                          [&](xml::Writer& writer, std::uint64_t id) { write_auto_shape(writer, id, spec); }));
    return AutoShapeAddSummary{.slide = std::move(added.slide),
                               .preset_geometry = std::string(preset_geometry),
                               .shape_id = added.first_id,
                               .facts = added.facts};
}

Result<AutoShapeAddSummary> add_auto_shape(const std::string& input, const std::string& output,
                                           std::uint64_t slide_index, const ShapeTarget& target,
                                           std::string_view preset_geometry, std::uint64_t x_emu, std::uint64_t y_emu,
                                           std::uint64_t cx_emu, std::uint64_t cy_emu) {
    // The `{}` is a temporary empty vector that lives until the end of this full expression, which
    // outlasts the pointer that the spec keeps to it.
    return add_auto_shape_with_options(input, output, slide_index, target, preset_geometry, x_emu, y_emu, cx_emu,
                                       cy_emu, std::nullopt, {});
}

Result<AutoShapeAddSummary> add_auto_shape_with_text(const std::string& input, const std::string& output,
                                                     std::uint64_t slide_index, const ShapeTarget& target,
                                                     std::string_view preset_geometry, std::uint64_t x_emu,
                                                     std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu,
                                                     std::string_view text) {
    return add_auto_shape_with_options(input, output, slide_index, target, preset_geometry, x_emu, y_emu, cx_emu,
                                       cy_emu, text, {});
}

// There is no preset lookup here: only the frame is checked before the text box is written.
Result<TextBoxAddSummary> add_text_box_with_options(const std::string& input, const std::string& output,
                                                    std::uint64_t slide_index, const ShapeTarget& target,
                                                    std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu,
                                                    std::uint64_t cy_emu, std::optional<std::string_view> text) {
    VARNEX_TRY_ASSIGN(const ShapeFrame frame, checked_frame(x_emu, y_emu, cx_emu, cy_emu));
    VARNEX_TRY_ASSIGN(ShapesAdded added,
                      add_shapes_to_slide(input, output, slide_index, target, 1,
                                          [&](xml::Writer& writer, std::uint64_t id) { write_text_box(writer, id, frame, text); }));
    return TextBoxAddSummary{.slide = std::move(added.slide), .shape_id = added.first_id, .facts = added.facts};
}

// The two text-box wrappers differ only in the text they pass on: none, or the given text.
Result<TextBoxAddSummary> add_text_box(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                       const ShapeTarget& target, std::uint64_t x_emu, std::uint64_t y_emu,
                                       std::uint64_t cx_emu, std::uint64_t cy_emu) {
    return add_text_box_with_options(input, output, slide_index, target, x_emu, y_emu, cx_emu, cy_emu, std::nullopt);
}

Result<TextBoxAddSummary> add_text_box_with_text(const std::string& input, const std::string& output,
                                                 std::uint64_t slide_index, const ShapeTarget& target,
                                                 std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu,
                                                 std::uint64_t cy_emu, std::string_view text) {
    return add_text_box_with_options(input, output, slide_index, target, x_emu, y_emu, cx_emu, cy_emu, text);
}

}  // namespace varnex
