// Group shapes: new empty groups at the slide or inside groups, and regrouping, which moves
// chosen children of a group into a new group appended to that same group.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "shapes/insertion_targets.hpp"
#include "shapes/shape_add_frame.hpp"

namespace varnex {

// An empty group with an all-zero transform as the last child of the target's container.
Result<GroupShapeAddSummary> add_group_shape(const std::string& input, const std::string& output,
                                             std::uint64_t slide_index, const ShapeTarget& target);

// The slide with the children at `child_indices` of the container (a group target: top-level,
// nested or deeper) moved, in list order and byte for byte, into a new group that becomes the
// container's last child (before a trailing p:extLst). The new group's offset and extent, and
// its child offset and extent, are the bounding box of the moved children's transforms, so they
// keep their place on the slide. Invalid input: "at least one group child is required", "group
// child index {} was not found", "group child index {} is given twice", "selected group child is
// missing transform", "selected group children reach outside the DrawingML coordinate range"
// (the box is computed exactly, then checked), and the container's own messages.
struct Regrouped {
    std::string xml;
    std::uint64_t group_id = 0;
};
Result<Regrouped> group_children_in_slide(std::string_view slide_xml, const ShapeTarget& container,
                                          const std::vector<std::uint64_t>& child_indices);

Result<GroupShapeAddSummary> group_existing_children(const std::string& input, const std::string& output,
                                                     std::uint64_t slide_index, const ShapeTarget& container,
                                                     const std::vector<std::uint64_t>& child_indices);

}  // namespace varnex
