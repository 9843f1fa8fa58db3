// Freeform shapes: a custom geometry of one path built from move, line and close steps, styled
// and filled with text like an auto shape, at any target of insertion_targets.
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

struct FreeformPathOperation {
    enum class Kind { MoveTo, LineTo, Close };
    Kind kind = Kind::Close;
    std::int64_t x = 0;  // MoveTo and LineTo: the point, in the path's own coordinates
    std::int64_t y = 0;
};
// `operations_json`: an array of {"type": "move_to" | "line_to", "x": int, "y": int} and
// {"type": "close"} objects, in path order. Other members are ignored.
json::InputStatus parse_json_argument(std::string_view text, std::vector<FreeformPathOperation>& operations);

struct FreeformSpec {
    ShapeFrame frame;
    std::int64_t path_width = 0;
    std::int64_t path_height = 0;
    const std::vector<FreeformPathOperation>* operations = nullptr;
    std::optional<std::string_view> text;  // none: the centred empty paragraph
};
// <p:sp> with an a:custGeom of one path (the steps as given, not checked for sense), the auto
// shapes' theme style and a centred text body. Invalid input "freeform shape requires at least
// one path operation" without steps.
Status write_freeform(xml::Writer& writer, std::uint64_t id, const FreeformSpec& spec);

// ---- Operations ------------------------------------------------------------------------------
//
// Positions may be negative; sizes and path sizes may not. They are checked before any file is
// opened; an empty operation list is refused once the slide has been read, when the shape is
// built.

Result<FreeformShapeAddSummary> add_freeform_shape_with_options(
    const std::string& input, const std::string& output, std::uint64_t slide_index, const ShapeTarget& target,
    std::int64_t x_emu, std::int64_t y_emu, std::int64_t cx_emu, std::int64_t cy_emu, std::int64_t path_w,
    std::int64_t path_h, const std::vector<FreeformPathOperation>& operations, std::optional<std::string_view> text);
Result<FreeformShapeAddSummary> add_freeform_shape(const std::string& input, const std::string& output,
                                                   std::uint64_t slide_index, const ShapeTarget& target,
                                                   std::int64_t x_emu, std::int64_t y_emu, std::int64_t cx_emu,
                                                   std::int64_t cy_emu, std::int64_t path_w, std::int64_t path_h,
                                                   const std::vector<FreeformPathOperation>& operations);
Result<FreeformShapeAddSummary> add_freeform_shape_with_text(const std::string& input, const std::string& output,
                                                             std::uint64_t slide_index, const ShapeTarget& target,
                                                             std::int64_t x_emu, std::int64_t y_emu, std::int64_t cx_emu,
                                                             std::int64_t cy_emu, std::int64_t path_w,
                                                             std::int64_t path_h,
                                                             const std::vector<FreeformPathOperation>& operations,
                                                             std::string_view text);

}  // namespace varnex
