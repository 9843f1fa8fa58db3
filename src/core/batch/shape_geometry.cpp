/*
 * Rewrites or inserts the transform that gives a slide shape its position and size. The shape is
 * found in a map read from the slide, or from one element's own text, and place_shape picks the
 * route. It rewrites the existing `off` and `ext` tags in place, leaves alone a transform that has
 * neither, or builds a new `xfrm` where the shape's kind allows one. An xml::Writer copies the
 * untouched bytes raw, so only the affected tags change, and a written transform reports count 1.
 */
#include "batch/shape_geometry.hpp"

#include <algorithm>
#include <string>


#include "batch/slide_shapes.hpp"
#include "shapes/shape_xml_writers.hpp"
#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

// The tag of the input at `span` with two attributes set to numbers (appended when missing).
Status write_tag_with(xml::Writer& writer, std::string_view slide_xml, TagSpan span, std::string_view first_name,
                      std::int64_t first, std::string_view second_name, std::int64_t second) {
    // Parses only the tag's own bytes, giving the event whose two attributes are set;
    // std::to_string writes the EMU values in decimal, e.g. -12700 becomes "-12700".
    xml::Reader reader(slide_xml.substr(span.start, span.end - span.start));
    VARNEX_TRY_ASSIGN(const xml::Event tag, reader.next());
    const std::string first_text = std::to_string(first), second_text = std::to_string(second);
    writer.write_tag(xml::rewrite_event_attributes(tag, {{first_name, first_text}, {second_name, second_text}}));
    return {};
}

void write_new_transform(xml::Writer& writer, const std::string& name, const ShapeGeometry& geometry,
                     bool declare_drawingml) {
    auto transform = writer.element(name);
    // The `a` prefix is declared on the new element only when the slide root does not bind it, so
    // the inserted `a:off` and `a:ext` have a bound prefix.
    if (declare_drawingml) transform.attr("xmlns:a", kDrawingMlNamespace);
    transform.open();
    writer.element("a:off").attr("x", geometry.x_emu).attr("y", geometry.y_emu).empty();
    writer.element("a:ext").attr("cx", geometry.cx_emu).attr("cy", geometry.cy_emu).empty();
    writer.write_end(name);
}

std::string_view tag_name(std::string_view tag) {
    // Takes the element name from a raw start tag, from after '<' to the first whitespace, '/' or
    // '>'; e.g. "<p:spPr/>" gives "p:spPr", which is used to close a reopened empty tag.
    const std::size_t end = tag.find_first_of(" \t\r\n/>", 1);
    return tag.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// The existing transform's `off` and `ext` rewritten in place.
Result<SlideRewrite> rewrite_transform(std::string_view slide_xml, const SlideShape& shape, const ShapeGeometry& g) {
    xml::Writer writer(slide_xml.size() + 64);
    std::vector<std::pair<TagSpan, bool>> tags;  // (span, is the offset)
    if (shape.offset_tag) tags.emplace_back(*shape.offset_tag, true);
    if (shape.extent_tag) tags.emplace_back(*shape.extent_tag, false);
    // Spans are sorted by start so the copy position only moves forward, whichever of `off` and
    // `ext` comes first in the text.
    std::sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
    std::size_t at = 0;
    for (const auto& [span, is_offset] : tags) {
        writer.write_raw(slide_xml.substr(at, span.start - at));
        if (is_offset) {
            VARNEX_TRY(write_tag_with(writer, slide_xml, span, "x", g.x_emu, "y", g.y_emu));
        } else {
            VARNEX_TRY(write_tag_with(writer, slide_xml, span, "cx", g.cx_emu, "cy", g.cy_emu));
        }
        // The next raw copy starts after the replaced tag, so its old bytes are dropped.
        at = span.end;
    }
    writer.write_raw(slide_xml.substr(at));
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), 1};
}

// A new transform where the shape's kind keeps it: first in `spPr`, or after a graphic frame's
// non-visual properties.
Result<SlideRewrite> add_transform(std::string_view slide_xml, const SlideShapes& map, const SlideShape& shape,
                                   const ShapeGeometry& g, std::string_view missing) {
    const bool declare = !map.root_declares_drawingml;
    xml::Writer writer(slide_xml.size() + 160);
    // No transform is inserted into a group, since it would define the frame of the group's
    // children; the caller's missing-transform message is returned instead.
    if (shape.local_name == "grpSp") return invalid_input(std::string(missing));
    if (shape.local_name == "graphicFrame") {
        // A graphic frame's transform must follow its non-visual properties; without that position
        // there is no place for one.
        if (!shape.after_non_visual) return invalid_input(std::string(missing));
        writer.write_raw(slide_xml.substr(0, *shape.after_non_visual));
        write_new_transform(writer, xml::element_prefix(shape.name) + "xfrm", g, declare);
        writer.write_raw(slide_xml.substr(*shape.after_non_visual));
    } else {
        if (!shape.properties_tag) return invalid_input(std::string(missing));
        const TagSpan span = *shape.properties_tag;
        const std::string_view tag = slide_xml.substr(span.start, span.end - span.start);
        writer.write_raw(slide_xml.substr(0, span.start));
        if (shape.properties_empty) {
            // An empty tag is reopened: its text minus the final "/>", then ">", the transform and
            // a matching end tag, so "<p:spPr/>" becomes "<p:spPr><a:xfrm>…</a:xfrm></p:spPr>".
            writer.write_raw(tag.substr(0, tag.size() - 2));  // without "/>"
            writer.write_raw(">");
            write_new_transform(writer, "a:xfrm", g, declare);
            writer.write_end(tag_name(tag));
        } else {
            writer.write_raw(tag);
            // In a non-empty properties element the transform goes right after the start tag, as
            // its first child.
            write_new_transform(writer, "a:xfrm", g, declare);
        }
        writer.write_raw(slide_xml.substr(span.end));
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), 1};
}

Result<SlideRewrite> place_shape(std::string_view slide_xml, const SlideShapes& map, std::optional<std::size_t> target,
                                 const ShapeGeometry& g, std::string_view missing) {
    if (!target) return SlideRewrite{std::string(slide_xml), 0};
    const SlideShape& shape = map.shapes[*target];
    // Only the tags present are rewritten, so a transform with `ext` alone gets the new size but
    // not the new position.
    if (shape.offset_tag || shape.extent_tag) return rewrite_transform(slide_xml, shape, g);
    // A transform with neither `off` nor `ext` is left as it is, with count 0.
    if (shape.has_transform) return SlideRewrite{std::string(slide_xml), 0};
    return add_transform(slide_xml, map, shape, g, missing);
}

}  // namespace

Result<SlideRewrite> set_shape_element_geometry(std::string_view shape_xml, const ShapeGeometry& geometry,
                                                bool declares_drawingml, std::string_view missing_transform) {
    // Element scope reads the shape's own text, so the first top-level entry is the shape itself;
    // the element has no root, so the caller says whether `a` is bound.
    VARNEX_TRY_ASSIGN(SlideShapes map, read_slide_shapes(shape_xml, ShapeScope::Element));
    map.root_declares_drawingml = declares_drawingml;
    std::optional<std::size_t> target;
    if (!map.top_level.empty()) target = map.top_level.front();
    return place_shape(shape_xml, map, target, geometry, missing_transform);
}

Status check_geometry(const ShapeGeometry& geometry) {
    // Only the values are checked; an out-of-range error from checked_frame is returned as it is.
    VARNEX_TRY(checked_frame(geometry.x_emu, geometry.y_emu, geometry.cx_emu, geometry.cy_emu));
    return {};
}

Result<SlideRewrite> set_shape_geometry_at_index_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                          const ShapeGeometry& geometry) {
    VARNEX_TRY_ASSIGN(const SlideShapes map, read_slide_shapes(slide_xml));
    std::optional<std::size_t> target;
    // An index past the last shape leaves the target empty, and place_shape returns the slide
    // unchanged with count 0.
    if (shape_index < map.top_level.size()) target = map.top_level[shape_index];
    return place_shape(slide_xml, map, target, geometry, kShapeMissingTransform);
}

Result<SlideRewrite> set_group_shape_child_geometry_in_slide(std::string_view slide_xml, std::uint64_t group_index,
                                                             std::uint64_t child_index, const ShapeGeometry& geometry) {
    VARNEX_TRY_ASSIGN(const SlideShapes map, read_slide_shapes(slide_xml));
    const std::optional<std::size_t> target = map.group_child(group_index, child_index);
    return place_shape(slide_xml, map, target, geometry, kGroupChildMissingTransform);
}

}  // namespace varnex
