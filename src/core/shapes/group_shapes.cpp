/*
 * Adds empty group shapes, and moves chosen children of a container into a new group.
 * group_children_in_slide is the pure step. It locates the container and rejects missing or
 * repeated indices. It reads each child's transform, takes their bounding box and allocates an id.
 * Then it rebuilds the slide text in one pass. group_existing_children runs that step inside
 * edit_slide_at_index and records the rewritten part. add_group_shape instead goes through
 * add_shapes_to_slide, with a builder that writes only a group's start and end.
 */
#include "shapes/group_shapes.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "inspect/summary_shape_extract.hpp"

namespace varnex {

namespace {

// A chosen child's byte range in the slide and its transform, kept in the order the indices were
// given.
struct MovedChild {
    ShapeElementRange range;
    TransformSummary transform;
};

// The box around the children, computed without overflow and kept in the coordinate range.
Result<GroupFrame> bounding_box(const std::vector<MovedChild>& children) {
    // Starting the minimums at the largest value and the maximums at the smallest lets the first
    // child set all four. Sums are taken in 128 bits, so x + cx is exact. For children (0,0,10,10)
    // and (5,20,10,5): left 0, top 0, right 15, bottom 25, so width 15 and height 25.
    __int128 left = std::numeric_limits<__int128>::max(), top = left;
    __int128 right = std::numeric_limits<__int128>::min(), bottom = right;
    for (const MovedChild& child : children) {
        const TransformSummary& t = child.transform;
        left = std::min<__int128>(left, t.x);
        top = std::min<__int128>(top, t.y);
        right = std::max<__int128>(right, static_cast<__int128>(t.x) + t.cx);
        bottom = std::max<__int128>(bottom, static_cast<__int128>(t.y) + t.cy);
    }
    const __int128 width = right - left, height = bottom - top;
    // Positions must lie in [kMinCoordinate, kMaxCoordinate] and sizes in [0, kMaxCoordinate]; a
    // box outside is refused, never clipped.
    const auto position = [](__int128 v) { return v >= kMinCoordinate && v <= kMaxCoordinate; };
    const auto size = [](__int128 v) { return v >= 0 && v <= kMaxCoordinate; };
    if (!position(left) || !position(top) || !size(width) || !size(height))
        return invalid_input("selected group children reach outside the DrawingML coordinate range");
    return GroupFrame{static_cast<std::int64_t>(left), static_cast<std::int64_t>(top), static_cast<std::int64_t>(width),
                      static_cast<std::int64_t>(height)};
}

}  // namespace

Result<GroupShapeAddSummary> add_group_shape(const std::string& input, const std::string& output,
                                             std::uint64_t slide_index, const ShapeTarget& target) {
    // One id is requested. The group is opened without a frame and closed at once, leaving it
    // childless.
    VARNEX_TRY_ASSIGN(ShapesAdded added, add_shapes_to_slide(input, output, slide_index, target, 1,
                                                             [](xml::Writer& writer, std::uint64_t id) {
                                                                 write_group_start(writer, id);
                                                                 writer.write_end("p:grpSp");
                                                             }));
    return GroupShapeAddSummary{.slide = std::move(added.slide), .shape_id = added.first_id, .facts = added.facts};
}

Result<Regrouped> group_children_in_slide(std::string_view slide_xml, const ShapeTarget& container,
                                          const std::vector<std::uint64_t>& child_indices) {
    // Checked before the slide is read, so an empty list fails even when the slide has no shape
    // tree.
    if (child_indices.empty()) return invalid_input("at least one group child is required");
    VARNEX_TRY_ASSIGN(const ShapeContainer group, locate_shape_container(slide_xml, container));

    std::vector<MovedChild> moved;
    moved.reserve(child_indices.size());
    // Marks taken positions so that a repeated index is refused. With [2, 0, 2], indices 2 and 0
    // are accepted and the second 2 fails.
    std::vector<bool> chosen(group.children.size(), false);
    for (const std::uint64_t index : child_indices) {
        if (index >= group.children.size()) return not_found("group child index", index);
        if (chosen[index]) return invalid_input(fmt::format("group child index {} is given twice", index));
        chosen[index] = true;
        const ShapeElementRange& range = group.children[index];
        // The transform is read from the child's own markup only.
        const auto transform = extract_transform(slide_xml.substr(range.start, range.end - range.start));
        if (!transform) return invalid_input("selected group child is missing transform");
        moved.push_back(MovedChild{range, *transform});
    }
    VARNEX_TRY_ASSIGN(const GroupFrame frame, bounding_box(moved));
    // Allocated only after every check has passed.
    VARNEX_TRY_ASSIGN(const std::uint64_t id, allocate_shape_ids(slide_xml));

    // The container without the moved children, the new group at its end, then the rest.
    xml::Writer writer(slide_xml.size() + 512);
    // Copies the text between chosen children and skips each chosen range. Walking by position
    // keeps the copy in document order even when the indices are not. For children A B C and
    // indices [2, 0], it copies up to A, skips A, copies B, then skips C.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < group.children.size(); ++i) {
        if (!chosen[i]) continue;
        writer.write_raw(slide_xml.substr(copied, group.children[i].start - copied));
        copied = group.children[i].end;
    }
    // The insertion point never lies before the end of a chosen child, so this copies whatever
    // follows the last removed child, up to the insertion point.
    writer.write_raw(slide_xml.substr(copied, group.insertion_point - copied));
    write_group_start(writer, id, frame);
    // The moved children follow in index order, not document order, so [2, 0] places C before A
    // inside the group.
    for (const MovedChild& child : moved)
        writer.write_raw(slide_xml.substr(child.range.start, child.range.end - child.range.start));
    writer.write_end("p:grpSp");
    // The remainder of the slide from the insertion point on, including any trailing p:extLst and
    // the container's end tag.
    writer.write_raw(slide_xml.substr(group.insertion_point));
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return Regrouped{std::move(xml), id};
}

Result<GroupShapeAddSummary> group_existing_children(const std::string& input, const std::string& output,
                                                     std::uint64_t slide_index, const ShapeTarget& container,
                                                     const std::vector<std::uint64_t>& child_indices) {
    struct Done {
        std::string part;
        std::uint64_t group_id;
    };
    // Stores the rewritten slide under its part name in edits.replaced. Done carries the part name
    // and the new group id back out of edit_slide_at_index.
    const auto regroup = [&](Package&, PackageEdits& edits, SlideTarget& slide) -> Result<Done> {
        VARNEX_TRY_ASSIGN(Regrouped regrouped, group_children_in_slide(slide.xml, container, child_indices));
        edits.replaced.emplace(slide.part_name, std::move(regrouped.xml));
        return Done{slide.part_name, regrouped.group_id};
    };
    VARNEX_TRY_ASSIGN(auto edited, edit_slide_at_index(input, output, slide_index, regroup));
    // The summary reports the output path, where the edited slide is written.
    return GroupShapeAddSummary{
        .slide = ShapeAddSlide{.path = PathText{output}, .slide_index = slide_index, .slide_part = std::move(edited.value.part)},
        .shape_id = edited.value.group_id,
        .facts = edited.facts};
}

}  // namespace varnex
