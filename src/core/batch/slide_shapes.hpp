// The shapes of a slide as one reading of its events finds them: every shape element of the
// shape tree with its byte range, its container, its id and where its transform is or would go.
// Geometry edits and deletions address shapes through this map, so a shape index means what it
// means in the slide summaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace varnex {

inline constexpr std::string_view kDrawingMlNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";

// The bytes of one tag: [start, end).
struct TagSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

struct SlideShape {
    static constexpr std::size_t kUnclosed = static_cast<std::size_t>(-1);

    std::size_t start = 0;          // offset of the start (or self-closing) tag
    std::size_t end = kUnclosed;    // just past the end tag; kUnclosed when the slide ends inside
    std::string_view name;          // qualified name, e.g. "p:grpSp"
    std::string_view local_name;    // sp, pic, graphicFrame, grpSp or cxnSp
    std::optional<std::size_t> parent;  // the shape element that contains it, if any
    // Listed as the summaries list shapes: inside the shape tree, and not inside an
    // mc:AlternateContent block within its container (the tree or its group).
    bool listed = false;
    std::optional<std::uint64_t> id;  // of its own cNvPr

    // Its transform: the first `xfrm` inside it (outside nested shapes), with the first `off`
    // and `ext` inside that.
    bool has_transform = false;
    std::optional<TagSpan> offset_tag;
    std::optional<TagSpan> extent_tag;
    // Where a transform would go: the start (or self-closing) tag of its `spPr` / `grpSpPr`
    // child, and the offset just past its non-visual properties child (`nv...Pr`).
    std::optional<TagSpan> properties_tag;
    bool properties_empty = false;
    std::optional<std::size_t> after_non_visual;

    bool contains(const SlideShape& other) const { return other.start >= start && other.start < end; }
};

struct SlideShapes {
    std::vector<SlideShape> shapes;      // document order
    std::vector<std::size_t> top_level;  // the listed shapes directly in the shape tree, in order
    bool root_declares_drawingml = false;  // the root element binds `a` to DrawingML

    // The listed direct children of shape `group`, in order.
    std::vector<std::size_t> listed_children(std::size_t group) const;
    // The `group_index`-th group among the top-level shapes.
    std::optional<std::size_t> top_level_group(std::uint64_t group_index) const;
    // The `child_index`-th listed child of that group: how group-child edits address a shape.
    std::optional<std::size_t> group_child(std::uint64_t group_index, std::uint64_t child_index) const;
};

// What the text read is: a slide, or one shape element of a slide (which is then its one
// top-level shape).
enum class ShapeScope { Slide, Element };

// One pass over the events. Xml error on malformed markup.
Result<SlideShapes> read_slide_shapes(std::string_view xml, ShapeScope scope = ShapeScope::Slide);

}  // namespace varnex
