/*
 * Finds one child shape of a group in a slide, gives that child's own text to a text transformer,
 * and splices the result back between the slide's unchanged bytes before and after it. The
 * slide-level entry gets the child's span from the shape map. The element-level entry checks that
 * the child's first tag opens an `sp`; any other child comes back as it was, with count 0. The
 * three setters wrap the whole-slide text setters as transformers that address shape 0, which is
 * the child itself.
 */
#include "batch/group_child_text.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "batch/slide_shapes.hpp"
#include "text/paragraph_edits.hpp"
#include "text/text_rewrite.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

namespace {

// Whether the element's own tag opens an `sp` (a self-closing one holds no text).
Result<bool> is_text_shape(std::string_view element_xml) {
    // Only the first event is read, so the check costs one tag whatever the size of the child.
    xml::Reader reader(element_xml);
    VARNEX_TRY_ASSIGN(const xml::Event tag, reader.next());
    return tag.kind == xml::EventKind::Start && tag.local_name() == "sp";
}

}  // namespace

Result<SlideRewrite> edit_group_child_shape_text(std::string_view child_xml, const ShapeTextEdit& edit) {
    VARNEX_TRY_ASSIGN(const bool text_shape, is_text_shape(child_xml));
    // A picture, table frame or nested group returns byte for byte with count 0, so callers can
    // add the count without treating it as an error.
    if (!text_shape) return SlideRewrite{std::string(child_xml), 0};
    return edit(child_xml);
}

Result<SlideRewrite> edit_group_shape_child_text_in_slide(std::string_view slide_xml, std::uint64_t group_index,
                                                          std::uint64_t child_index, const ShapeTextEdit& edit) {
    VARNEX_TRY_ASSIGN(const SlideShapes map, read_slide_shapes(slide_xml));
    const std::optional<std::size_t> target = map.group_child(group_index, child_index);
    // A group or child index that matches nothing is not an error: the slide is returned as given,
    // with count 0.
    if (!target) return SlideRewrite{std::string(slide_xml), 0};
    const SlideShape& child = map.shapes[*target];
    // The end is clamped to the text length, so an end lying past the slide still gives a valid
    // substring.
    const std::size_t end = std::min(child.end, slide_xml.size());
    VARNEX_TRY_ASSIGN(SlideRewrite edited, edit_group_child_shape_text(slide_xml.substr(child.start, end - child.start), edit));
    std::string xml;
    // Reserves the final size, which is the slide minus the old child plus the rewritten child;
    // e.g. a 1000-byte slide with a 200-byte child rewritten to 250 bytes reserves 1050.
    xml.reserve(slide_xml.size() - (end - child.start) + edited.xml.size());
    xml.append(slide_xml.substr(0, child.start)).append(edited.xml).append(slide_xml.substr(end));
    return SlideRewrite{std::move(xml), edited.count};
}

Result<SlideRewrite> set_group_shape_child_text_in_slide(std::string_view slide_xml, std::uint64_t group_index,
                                                         std::uint64_t child_index, std::string_view text) {
    return edit_group_shape_child_text_in_slide(slide_xml, group_index, child_index, [text](std::string_view shape) {
        // Index 0 addresses the child because, within its own text, the child is the first shape
        // counted.
        return set_shape_text_at_index_in_slide(shape, 0, text);
    });
}

Result<SlideRewrite> set_group_shape_child_paragraph_text_in_slide(std::string_view slide_xml,
                                                                   std::uint64_t group_index,
                                                                   std::uint64_t child_index,
                                                                   std::uint64_t paragraph_index,
                                                                   std::string_view text) {
    return edit_group_shape_child_text_in_slide(slide_xml, group_index, child_index, [=](std::string_view shape) {
        return set_shape_paragraph_text_at_index_in_slide(shape, 0, paragraph_index, text);
    });
}

Result<SlideRewrite> set_group_shape_child_run_text_in_slide(std::string_view slide_xml, std::uint64_t group_index,
                                                             std::uint64_t child_index, std::uint64_t paragraph_index,
                                                             std::uint64_t run_index, std::string_view text) {
    return edit_group_shape_child_text_in_slide(slide_xml, group_index, child_index, [=](std::string_view shape) {
        return set_shape_paragraph_run_text_in_slide(shape, 0, paragraph_index, run_index, text);
    });
}

}  // namespace varnex
