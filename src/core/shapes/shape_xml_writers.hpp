// The elements that new shapes of every kind share, one writer each, and the coordinate range
// their positions and sizes must keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// ---- Coordinates -----------------------------------------------------------------------------
//
// DrawingML positions (ST_Coordinate) lie in [kMinCoordinate, kMaxCoordinate]; sizes
// (ST_PositiveCoordinate) in [0, kMaxCoordinate]. Values outside are refused before anything is
// written, each named by its parameter: "{name} {value} is outside the DrawingML coordinate
// range -27273042329600..27273042316900" or "... size range 0..27273042316900".
inline constexpr std::int64_t kMinCoordinate = -27273042329600;
inline constexpr std::int64_t kMaxCoordinate = 27273042316900;

Result<std::int64_t> checked_position(std::string_view name, std::int64_t value);
Result<std::int64_t> checked_position(std::string_view name, std::uint64_t value);
Result<std::int64_t> checked_size(std::string_view name, std::int64_t value);
Result<std::int64_t> checked_size(std::string_view name, std::uint64_t value);

// A shape's offset and extent, and its flips.
struct ShapeFrame {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    bool flip_h = false;
    bool flip_v = false;
};
// x_emu, y_emu, cx_emu, cy_emu checked and made a frame.
template <class Number>
Result<ShapeFrame> checked_frame(Number x, Number y, Number cx, Number cy) {
    VARNEX_TRY_ASSIGN(const std::int64_t off_x, checked_position("x_emu", x));
    VARNEX_TRY_ASSIGN(const std::int64_t off_y, checked_position("y_emu", y));
    VARNEX_TRY_ASSIGN(const std::int64_t ext_cx, checked_size("cx_emu", cx));
    VARNEX_TRY_ASSIGN(const std::int64_t ext_cy, checked_size("cy_emu", cy));
    return ShapeFrame{off_x, off_y, ext_cx, ext_cy};
}

// ---- Element writers -------------------------------------------------------------------------

// The default name of a new shape: its kind's name and its id minus 1 ("Rectangle 3" for id 4).
// <p:cNvPr id="{id}" name="{base_name} {id - 1}"/>
void write_shape_identity(xml::Writer& writer, std::uint64_t id, std::string_view base_name);

// <a:xfrm[ flipH="1"][ flipV="1"]><a:off x y/><a:ext cx cy/></a:xfrm>
void write_transform(xml::Writer& writer, const ShapeFrame& frame);
// A graphic frame (tables, embedded objects) through the opening of its `a:graphicData` of
// `uri`: identity, locks, position and size. The caller writes the data and the end tags.
void write_graphic_frame_start(xml::Writer& writer, std::uint64_t id, std::string_view name, const ShapeFrame& frame,
                               std::string_view uri);

// <p:style> with line, fill and effect references in scheme colour accent1 and the minor font
// in `font_color`: how the theme draws a new shape.
struct ShapeStyle {
    int line = 0;
    int fill = 0;
    int effect = 0;
    std::string_view font_color;
};
inline constexpr ShapeStyle kFilledShapeStyle{1, 3, 2, "lt1"};  // auto shapes and freeforms
inline constexpr ShapeStyle kConnectorStyle{2, 0, 1, "tx1"};
void write_shape_style(xml::Writer& writer, const ShapeStyle& style);

// The paragraphs of a new shape's text body: the text through the text body writer (one
// paragraph per line), or without text the kind's own empty paragraph.
enum class EmptyParagraph {
    Centered,  // <a:p><a:pPr algn="ctr"/></a:p>
    Plain,     // <a:p/>
};
void write_shape_paragraphs(xml::Writer& writer, std::optional<std::string_view> text, EmptyParagraph empty);
// The end of a filled shape (auto shape, freeform): its style, a centred text body holding
// `text`, and the shape's end tag.
void write_filled_shape_text_body(xml::Writer& writer, std::optional<std::string_view> text);

// The start of a group through its properties: the wrapper of new-group targets, empty groups
// and regrouped children. An all-zero transform unless a frame is given; the child offset and
// extent equal the offset and extent, so children keep their coordinates.
struct GroupFrame {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
};
void write_group_start(xml::Writer& writer, std::uint64_t id, const GroupFrame& frame = {});

}  // namespace varnex
