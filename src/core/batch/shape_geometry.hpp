// Moving and resizing a top-level shape or a child of a group: the `off` and `ext` of the
// shape's transform are rewritten; everything else keeps its bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.hpp"
#include "batch/edit_operations.hpp"
#include "package/edit_frame.hpp"

namespace varnex {

inline constexpr std::string_view kShapeMissingTransform = "selected shape is missing transform";
inline constexpr std::string_view kGroupChildMissingTransform = "selected group child is missing transform";

// The values of `geometry` checked against the DrawingML range as new shapes' are (invalid input
// "{name} {value} is outside the DrawingML coordinate range -27273042329600..27273042316900",
// or "... size range 0..27273042316900"), the first value outside named.
Status check_geometry(const ShapeGeometry& geometry);

// The `shape_index`-th top-level shape, counted as the slide summaries count them (the shapes
// directly in the shape tree, a group as one, mc:AlternateContent blocks skipped), gets the
// position and size: the first `off` and `ext` of its first `xfrm` take x, y and cx, cy (a
// group's `chOff` and `chExt` stay). A shape without a transform gets one: `a:xfrm` as the
// first child of its `spPr`, or a `p:xfrm` after a graphic frame's non-visual properties;
// invalid input "selected shape is missing transform" for a group (whose children's frame it
// would define) or a shape with no place for one. The count is 1 when the transform was
// written; an index past the last shape, or a transform that has neither `off` nor `ext`,
// leaves the slide as it is with count 0.
Result<SlideRewrite> set_shape_geometry_at_index_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                          const ShapeGeometry& geometry);

// The same for the `child_index`-th child shape (counted as the summaries list a group's
// children) of the `group_index`-th group among the top-level shapes; "selected group child is
// missing transform" where the top-level form says "selected shape".
Result<SlideRewrite> set_group_shape_child_geometry_in_slide(std::string_view slide_xml, std::uint64_t group_index,
                                                             std::uint64_t child_index, const ShapeGeometry& geometry);

// The geometry of one shape element of a slide, given as its own text (its start tag first), as
// the two functions above give it to the shape they select; `declares_drawingml` tells whether
// the slide's root binds `a`, and `missing_transform` is the message for a group without one.
Result<SlideRewrite> set_shape_element_geometry(std::string_view shape_xml, const ShapeGeometry& geometry,
                                                bool declares_drawingml, std::string_view missing_transform);

}  // namespace varnex
