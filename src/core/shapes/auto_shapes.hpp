// Auto shapes (a preset geometry drawn by the theme, with a centred text body) and text boxes
// (a frameless rectangle that fits its text), at any target of insertion_targets.
//
// Each family has one operation taking its target as a record; the exported variants bind it to
// a target kind (AtTarget) or fix an option (the thin wrappers below).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/json_input.hpp"
#include "shapes/shape_add_frame.hpp"
#include "shapes/shape_xml_writers.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// One adjustment value of a preset geometry, written <a:gd name="{name}" fmla="val {value}"/>.
struct AdjustmentGuide {
    std::string name;
    std::int64_t value = 0;
};
// `adjustment_guides_json`: an array of [name, value] pairs, e.g. [["adj", 25000]]; [] is none.
json::InputStatus parse_json_argument(std::string_view text, std::vector<AdjustmentGuide>& guides);

// ---- Fragments -------------------------------------------------------------------------------

struct AutoShapeSpec {
    std::string_view preset;        // written into prst as passed (validated by its display name)
    std::string_view display_name;  // the first words of the shape's name
    ShapeFrame frame;
    std::optional<std::string_view> text;  // none: the centred empty paragraph
    const std::vector<AdjustmentGuide>* guides = nullptr;
};
// <p:sp> with the preset geometry, its guides (names escaped as attribute values), the theme
// style (line 1, fill 3, effect 2 in accent1, minor font in lt1) and a centred text body.
void write_auto_shape(xml::Writer& writer, std::uint64_t id, const AutoShapeSpec& spec);

// <p:sp txBox="1"> without style or fill, not wrapping and fitting its text.
void write_text_box(xml::Writer& writer, std::uint64_t id, const ShapeFrame& frame,
                    std::optional<std::string_view> text);

// ---- Operations ------------------------------------------------------------------------------
//
// The preset is looked up and the coordinates are checked before any file is opened.

Result<AutoShapeAddSummary> add_auto_shape_with_options(const std::string& input, const std::string& output,
                                                        std::uint64_t slide_index, const ShapeTarget& target,
                                                        std::string_view preset_geometry, std::uint64_t x_emu,
                                                        std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu,
                                                        std::optional<std::string_view> text,
                                                        const std::vector<AdjustmentGuide>& guides);
Result<AutoShapeAddSummary> add_auto_shape(const std::string& input, const std::string& output,
                                           std::uint64_t slide_index, const ShapeTarget& target,
                                           std::string_view preset_geometry, std::uint64_t x_emu, std::uint64_t y_emu,
                                           std::uint64_t cx_emu, std::uint64_t cy_emu);
Result<AutoShapeAddSummary> add_auto_shape_with_text(const std::string& input, const std::string& output,
                                                     std::uint64_t slide_index, const ShapeTarget& target,
                                                     std::string_view preset_geometry, std::uint64_t x_emu,
                                                     std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu,
                                                     std::string_view text);

Result<TextBoxAddSummary> add_text_box_with_options(const std::string& input, const std::string& output,
                                                    std::uint64_t slide_index, const ShapeTarget& target,
                                                    std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu,
                                                    std::uint64_t cy_emu, std::optional<std::string_view> text);
Result<TextBoxAddSummary> add_text_box(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                       const ShapeTarget& target, std::uint64_t x_emu, std::uint64_t y_emu,
                                       std::uint64_t cx_emu, std::uint64_t cy_emu);
Result<TextBoxAddSummary> add_text_box_with_text(const std::string& input, const std::string& output,
                                                 std::uint64_t slide_index, const ShapeTarget& target,
                                                 std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu,
                                                 std::uint64_t cy_emu, std::string_view text);

}  // namespace varnex
