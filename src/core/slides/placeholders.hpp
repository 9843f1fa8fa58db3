// Adding placeholder shapes to a slide: one given by its attributes, a list of them, or those
// of a slide layout. The values are checked before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/models.hpp"
#include "package/package_io.hpp"
#include "slides/placeholder_xml.hpp"

namespace varnex {

struct PlaceholderShapeAddSummary {
    PathText path;
    std::uint64_t slide_index = 0;
    std::string slide_part;
    std::string placeholder_type;
    std::optional<std::string> placeholder_idx;
    std::uint64_t shape_id = 0;
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        f("path", path);
        f("slide_index", slide_index);
        f("slide_part", slide_part);
        f("placeholder_type", placeholder_type);
        f("placeholder_idx", placeholder_idx);
        f("shape_id", shape_id);
        facts.fields(f);
    }
};

struct PlaceholderShapeBatchAddSummary {
    PathText path;
    std::uint64_t slide_index = 0;
    std::string slide_part;
    std::vector<std::uint64_t> shape_ids;
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        f("path", path);
        f("slide_index", slide_index);
        f("slide_part", slide_part);
        f("shape_ids", shape_ids);
        facts.fields(f);
    }
};

Result<PlaceholderShapeAddSummary> add_slide_placeholder_shape(const std::string& input, const std::string& output,
                                                               std::uint64_t slide_index,
                                                               std::string_view placeholder_type,
                                                               std::string_view placeholder_orient,
                                                               std::optional<std::string_view> placeholder_size,
                                                               std::optional<std::string_view> placeholder_idx);

// Invalid input "at least one placeholder shape is required" for an empty list.
Result<PlaceholderShapeBatchAddSummary> add_slide_placeholder_shapes(const std::string& input,
                                                                     const std::string& output,
                                                                     std::uint64_t slide_index,
                                                                     const std::vector<PlaceholderShapeSpec>& specs);

// The placeholders of the layout at `layout_index` (natural order of the layout parts); a
// layout without placeholders adds none and reports no ids. Invalid input "slide layout part
// {} was not found" when the layout part is missing.
Result<PlaceholderShapeBatchAddSummary> add_slide_layout_placeholders(const std::string& input,
                                                                      const std::string& output,
                                                                      std::uint64_t slide_index,
                                                                      std::uint64_t layout_index);

}  // namespace varnex
