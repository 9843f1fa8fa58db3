// Deleting top-level shapes and children of groups from a slide, with the relationships and the
// animation that only they used.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

using RelationshipIds = std::set<std::string, std::less<>>;

struct GroupChildDeletion {
    std::uint64_t group_shape_id = 0;
    std::uint64_t child_shape_id = 0;
};

// The deletions one slide's batch asks for, in batch order.
struct ShapeDeletions {
    std::vector<std::uint64_t> shape_indices;
    std::vector<GroupChildDeletion> group_children;
    bool empty() const { return shape_indices.empty() && group_children.empty(); }
};

struct ShapeDeletionResult {
    std::string xml;
    // Relationship ids the removed shapes referenced and nothing left in the slide references.
    RelationshipIds released_relationship_ids;
};

// Removes the shapes, each with everything it contains; every address refers to the slide as
// given. Shape indices count the top-level shapes as the slide summaries do; a group and its
// child are found by the ids of their cNvPr (the group anywhere in the shape tree, the child
// among its direct children). Animation left pointing at a removed shape goes too (see
// remove_animation_of_shapes). Invalid input: "shape index {} is deleted more than once",
// "shape index {} was not found", "group shape id {} was not found", "group child shape id {}
// was not found in group {}", "group child shape id {} in group {} is deleted more than once";
// xml text decode "unexpected EOF while deleting shape" when the slide ends inside a shape to
// remove.
Result<ShapeDeletionResult> delete_shapes_in_slide(std::string_view slide_xml, const ShapeDeletions& deletions);

// The relationship references of a tag: values of attributes with a namespace prefix whose
// local name is `id`, `embed` or `link` (r:id, r:embed, r:link), unescaped.
void collect_relationship_ids(const xml::Event& tag, RelationshipIds& ids);
// Those of every start and empty tag of the text. Xml error on malformed markup.
Result<RelationshipIds> relationship_ids_in_xml(std::string_view xml);

}  // namespace varnex
