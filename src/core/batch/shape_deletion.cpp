/*
 * Removes the selected top-level shapes and group children from slide XML, drops animation that
 * pointed at them, and reports the relationship ids that only the removed markup used. The
 * selection resolves indices and ids against one shape map of the slide as given, and rejects
 * duplicates and misses. The chosen spans are sorted so that nested ones fold into the outermost
 * one. They are cut out in one pass, and their relationship ids are collected from the cut text.
 * Animation is then pruned by the ids of the removed shapes, and any relationship id still found
 * in the remaining slide is dropped from the released set.
 */
#include "batch/shape_deletion.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "batch/animation_pruning.hpp"
#include "batch/slide_shapes.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& pair) const {
        // Combines the two hashes as first * 31 + second; a collision only costs lookup time,
        // because the set still compares whole pairs.
        return std::hash<std::uint64_t>()(pair.first) * 31 + std::hash<std::uint64_t>()(pair.second);
    }
};

// The shapes the deletions select, in the order asked.
Result<std::vector<std::size_t>> select_shapes(const SlideShapes& map, const ShapeDeletions& deletions) {
    std::vector<std::size_t> selected;
    std::unordered_set<std::uint64_t> indices;
    for (const std::uint64_t index : deletions.shape_indices) {
        // The duplicate check runs before the range check, so an out-of-range index is reported as
        // not found at its first occurrence.
        if (!indices.insert(index).second)
            return invalid_input(fmt::format("shape index {} is deleted more than once", index));
        if (index >= map.top_level.size()) return not_found("shape index", index);
        selected.push_back(map.top_level[index]);
    }
    // Returns early so the group id map is built only when group children are asked for.
    if (deletions.group_children.empty()) return selected;

    std::unordered_map<std::uint64_t, std::size_t> groups;  // the first group of each id
    for (std::size_t i = 0; i < map.shapes.size(); ++i)
        if (map.shapes[i].local_name == "grpSp" && map.shapes[i].id) groups.emplace(*map.shapes[i].id, i);
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, PairHash> pairs;
    for (const auto& [group_id, child_id] : deletions.group_children) {
        if (!pairs.emplace(group_id, child_id).second)
            return invalid_input(
                fmt::format("group child shape id {} in group {} is deleted more than once", child_id, group_id));
        const auto group = groups.find(group_id);
        if (group == groups.end()) return not_found("group shape id", group_id);
        std::optional<std::size_t> child;
        const SlideShape& group_shape = map.shapes[group->second];
        // Shapes are in document order, so a group's descendants follow it; the scan stops at the
        // first shape the group no longer contains. Only direct children (parent equal to the
        // group) match, so a grandchild with the id is not found.
        for (std::size_t i = group->second + 1; i < map.shapes.size() && group_shape.contains(map.shapes[i]); ++i) {
            if (map.shapes[i].parent == group->second && map.shapes[i].id == child_id) {
                child = i;
                break;
            }
        }
        if (!child)
            return invalid_input(fmt::format("group child shape id {} was not found in group {}", child_id, group_id));
        selected.push_back(*child);
    }
    return selected;
}

}  // namespace

void collect_relationship_ids(const xml::Event& tag, RelationshipIds& ids) {
    for (const auto& attribute : tag.attributes()) {
        const std::string_view local = attribute.local_name();
        // Skips unprefixed attributes (local name as long as the whole name) and namespace
        // declarations, so a plain `id` on cNvPr is never taken for a relationship id, while
        // `r:embed` is.
        if (local.size() == attribute.name.size() || attribute.name.starts_with("xmlns:")) continue;
        if (local != "id" && local != "embed" && local != "link") continue;
        auto value = xml::unescape_attribute_value(attribute.raw_value);
        // If the value does not unescape, the raw text is kept so the reference is still counted.
        ids.insert(value ? std::move(*value) : std::string(attribute.raw_value));
    }
}

Result<RelationshipIds> relationship_ids_in_xml(std::string_view text) {
    RelationshipIds ids;
    xml::Reader reader(text);
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) return ids;
        if (event.is_start_like()) collect_relationship_ids(event, ids);
    }
}

Result<ShapeDeletionResult> delete_shapes_in_slide(std::string_view slide_xml, const ShapeDeletions& deletions) {
    // An empty request returns the slide without parsing it, so malformed XML gives no error here.
    if (deletions.empty()) return ShapeDeletionResult{std::string(slide_xml), {}};
    VARNEX_TRY_ASSIGN(const SlideShapes map, read_slide_shapes(slide_xml));
    VARNEX_TRY_ASSIGN(std::vector<std::size_t> selected, select_shapes(map, deletions));
    for (const std::size_t i : selected)
        if (map.shapes[i].end == SlideShape::kUnclosed) return end_of_input_while("deleting shape");

    // Elements nest, so a selected shape inside another selected one goes with it.
    std::sort(selected.begin(), selected.end());
    std::vector<const SlideShape*> removed;
    for (const std::size_t i : selected)
        if (removed.empty() || !removed.back()->contains(map.shapes[i])) removed.push_back(&map.shapes[i]);

    // The ids of every shape that goes: both lists are in document order.
    std::unordered_set<std::uint64_t> removed_shape_ids;
    // The removed spans are disjoint and sorted, so skipping the spans that end at or before the
    // current shape's start keeps the walk linear; once every span is passed, no later shape can
    // lie inside one.
    std::size_t next = 0;
    for (const SlideShape& shape : map.shapes) {
        while (next < removed.size() && removed[next]->end <= shape.start) ++next;
        if (next == removed.size()) break;
        if (shape.id && removed[next]->contains(shape)) removed_shape_ids.insert(*shape.id);
    }

    RelationshipIds referenced;
    std::string rest;
    rest.reserve(slide_xml.size());
    std::size_t at = 0;
    for (const SlideShape* shape : removed) {
        // Copies the kept text between the previous cut and this shape; the shape's own bytes are
        // only scanned for ids.
        rest.append(slide_xml.substr(at, shape->start - at));
        VARNEX_TRY_ASSIGN(const RelationshipIds ids,
                          relationship_ids_in_xml(slide_xml.substr(shape->start, shape->end - shape->start)));
        referenced.insert(ids.begin(), ids.end());
        at = shape->end;
    }
    rest.append(slide_xml.substr(at));

    // Pruning uses the ids of every removed shape, nested ones included, and runs on the slide
    // after the cut.
    VARNEX_TRY_ASSIGN(std::string xml, remove_animation_of_shapes(rest, removed_shape_ids));
    if (!referenced.empty()) {
        // An id still referenced by the remaining markup, including what the animation pass left,
        // is not released; the rescan is skipped when the removed shapes referenced none.
        VARNEX_TRY_ASSIGN(const RelationshipIds still_used, relationship_ids_in_xml(xml));
        for (const auto& id : still_used) referenced.erase(id);
    }
    return ShapeDeletionResult{std::move(xml), std::move(referenced)};
}

}  // namespace varnex
