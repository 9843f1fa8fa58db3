// Placeholder shapes: their specs, checks and fragments, and the placeholders of slide layouts
// (read as specs, or copied for a new slide).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/error.hpp"

namespace varnex {

// The p:ph attributes of one placeholder; absent or empty means the schema's default.
struct PlaceholderShapeSpec {
    std::optional<std::string> placeholder_type;
    std::optional<std::string> placeholder_orient;
    std::optional<std::string> placeholder_size;
    std::optional<std::string> placeholder_idx;
};

// Invalid input unless the type is one of the schema's placeholder types, the orient horz or
// vert, the size full, half or quarter and the idx a decimal unsigned 32-bit number (each may
// be absent or empty).
Status check_placeholder_spec(const PlaceholderShapeSpec& spec);

// "Title", "Text Placeholder", ... by type, with "Vertical " before it for orient vert.
std::string placeholder_display_name(const PlaceholderShapeSpec& spec);

// The unescaped names of the slide's p:cNvPr elements.
std::unordered_set<std::string> shape_names(std::string_view slide_xml);

// The display name and a number: id - 1 (0 for id 0), moved on while `names` holds the name.
std::string unique_placeholder_name(const PlaceholderShapeSpec& spec, std::uint64_t id,
                                    const std::unordered_set<std::string>& names);

// The empty placeholder shape (no transform of its own, one empty paragraph).
Result<std::string> placeholder_shape_xml(std::uint64_t id, std::string_view name, const PlaceholderShapeSpec& spec);

struct PlaceholderInsertion {
    std::string xml;
    std::vector<std::uint64_t> shape_ids;
};

// Appends one placeholder per spec to the slide's shape tree, in order, with consecutive ids
// from the largest id + 1. Every spec is checked before anything is built. Invalid input
// "slide XML is missing </p:spTree>", or when the ids run out.
Result<PlaceholderInsertion> add_placeholder_shapes_to_slide_xml(std::string_view slide_xml,
                                                                 const std::vector<PlaceholderShapeSpec>& specs);

// One spec per p:sp of the layout that carries p:ph (its type, orient, sz and idx), in order.
std::vector<PlaceholderShapeSpec> placeholder_specs_from_layout_xml(std::string_view layout_xml);

// The layout's placeholders as shapes for a new slide whose root declares a, p and r: each p:sp
// with p:ph except date, footer and slide number, with empty shape properties and an empty
// text body, ids renumbered from `first_id`. An element that names a relationship is dropped
// (the new slide's relationships cannot resolve it), and a prefix the copy uses that the slide
// root lacks (or binds elsewhere) is declared on the copied shape.
Result<std::string> placeholder_shapes_from_layout_xml(std::string_view layout_xml, std::uint64_t first_id);

}  // namespace varnex
