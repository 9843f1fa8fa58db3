// Where new shapes go, and the one path that puts them there.
//
// A target is data: the slide's shape tree, a top-level group, a group nested in it, a group
// nested one level deeper, or a new group created inside a top-level group. Every kind of new
// shape (auto shapes, text boxes, connectors, freeforms, groups, and any later kind) is written
// by a fragment builder into the one buffer that receives the slide, so the slide is copied once:
//
//   insert_shapes_in_slide(slide_xml, target, shape_count, build)   the pure slide transformer
//   at_target<Kind, &operation>                                      an operation bound to a target
//
// Containers are found by reading the slide's events, so markup inside comments, CDATA or
// processing instructions is never taken for a shape, a value is never taken for a tag end, and
// each part of the slide before the container's end is read once. Children are counted like the
// summaries count them: the shape elements (`p:sp`, `p:pic`, `p:graphicFrame`, `p:grpSp`,
// `p:cxnSp`) directly inside the container, an `mc:AlternateContent` block skipped whole; a
// group's children are its own whether its `p:grpSpPr` is self-closing or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "shapes/shape_tree.hpp"
#include "shapes/shape_xml_writers.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

enum class TargetKind { Slide, Group, NestedGroup, DeeperNestedGroup, NewGroupInGroup };

// How many indices address a target of the kind (group, nested child, deeper child).
constexpr std::size_t target_index_count(TargetKind kind) {
    switch (kind) {
        case TargetKind::Slide: return 0;
        case TargetKind::Group: return 1;
        case TargetKind::NestedGroup: return 2;
        case TargetKind::DeeperNestedGroup: return 3;
        case TargetKind::NewGroupInGroup: return 1;
    }
    return 0;
}

struct ShapeTarget {
    TargetKind kind = TargetKind::Slide;
    std::uint64_t group_index = 0;               // among the slide's top-level groups
    std::uint64_t nested_group_child_index = 0;  // among that group's children
    std::uint64_t deeper_group_child_index = 0;  // among the nested group's children

    // A target from its indices in the order above.
    template <TargetKind Kind, class... Index>
    static ShapeTarget of(Index... indices) {
        static_assert(sizeof...(Index) == target_index_count(Kind));
        const std::uint64_t values[] = {static_cast<std::uint64_t>(indices)..., 0, 0, 0};
        return ShapeTarget{Kind, values[0], values[1], values[2]};
    }
    // The new shapes go into a new group of their own, which takes the first id.
    bool wraps_in_new_group() const { return kind == TargetKind::NewGroupInGroup; }
};

// A direct child shape of a container: its element's range in the slide XML.
struct ShapeElementRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view name;  // qualified, e.g. "p:grpSp"
};

// The container a target addresses (the shape tree, or the group itself for the group kinds).
struct ShapeContainer {
    std::size_t start = 0;            // its start tag
    std::size_t end_tag = 0;          // its end tag
    std::size_t insertion_point = 0;  // where a new last child goes: before a trailing p:extLst
    std::vector<ShapeElementRange> children;
};

// Locates the container with the messages of each kind: "slide XML is missing </p:spTree>",
// "group shape index {} was not found", "nested group child index {} was not found", "nested
// group child index {} is not a group shape", the deeper forms, and "{group|nested group|deeper
// nested group} shape XML is missing </p:grpSp>". Xml errors of the slide before the
// container's end as the reader reports them.
Result<ShapeContainer> locate_shape_container(std::string_view slide_xml, const ShapeTarget& target);

// The slide with new shapes spliced in and the id of the first of them.
struct SlideInsertion {
    std::string xml;
    std::uint64_t first_id = 0;  // inside the new group, for targets that make one
};

// The slide XML with `shape_count` new shapes written by `build(writer, first_id)` (returning
// void, or a Status for builders that can refuse their input) as the last
// children of the target's container (before a trailing p:extLst), wrapped in a new group for
// the new-group kind. Ids: the largest id of the slide plus one, the new group first; the
// builder gives its shapes the ids first_id, first_id + 1, ... The container is located before
// anything is built; nothing is returned when the builder or the writer fails.
template <class Build>
Result<SlideInsertion> insert_shapes_in_slide(std::string_view slide_xml, const ShapeTarget& target,
                                              std::uint64_t shape_count, Build&& build) {
    VARNEX_TRY_ASSIGN(const ShapeContainer container, locate_shape_container(slide_xml, target));
    const std::uint64_t wrapper_ids = target.wraps_in_new_group() ? 1 : 0;
    VARNEX_TRY_ASSIGN(const std::uint64_t first, allocate_shape_ids(slide_xml, shape_count + wrapper_ids));
    xml::Writer writer(slide_xml.size() + 1024);
    writer.write_raw(slide_xml.substr(0, container.insertion_point));
    if (wrapper_ids) write_group_start(writer, first);
    if constexpr (std::is_void_v<std::invoke_result_t<Build&, xml::Writer&, std::uint64_t>>) {
        build(writer, first + wrapper_ids);
    } else {
        VARNEX_TRY(build(writer, first + wrapper_ids));
    }
    if (wrapper_ids) writer.write_end("p:grpSp");
    writer.write_raw(slide_xml.substr(container.insertion_point));
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideInsertion{std::move(xml), first + wrapper_ids};
}

// ---- Operations bound to a target ------------------------------------------------------------
//
// A family's operation takes its target as a record after the slide index:
//   R operation(const std::string& input, const std::string& output, std::uint64_t slide_index,
//               const ShapeTarget& target, Args... args)
// at_target<Kind, &operation> is the same operation with the target's indices as plain
// parameters in their place, (input, output, slide_index, group_index, ..., args...): the
// signature of each exported variant, declared once per variant in the Python layer.
template <std::size_t>
using TargetIndex = std::uint64_t;

template <TargetKind Kind, auto Operation, class Indices = std::make_index_sequence<target_index_count(Kind)>>
struct AtTarget;

template <TargetKind Kind, class R, class... Args,
          R (*Operation)(const std::string&, const std::string&, std::uint64_t, const ShapeTarget&, Args...),
          std::size_t... I>
struct AtTarget<Kind, Operation, std::index_sequence<I...>> {
    static R call(const std::string& input, const std::string& output, std::uint64_t slide_index,
                  TargetIndex<I>... indices, Args... args) {
        return Operation(input, output, slide_index, ShapeTarget::of<Kind>(indices...), std::forward<Args>(args)...);
    }
};
template <TargetKind Kind, auto Operation>
inline constexpr auto at_target = &AtTarget<Kind, Operation>::call;

}  // namespace varnex
