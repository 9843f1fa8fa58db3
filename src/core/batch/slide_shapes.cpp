/*
 * Indexes the shapes of a slide, or of an XML fragment, in one pass. For each shape it records its
 * byte span, its parent shape and the tags that edits address. An open-element stack carries down
 * three things: the innermost shape, whether the shape tree has been entered, and whether an
 * AlternateContent lies between the element and its nearest shape. Shapes are appended in document
 * order, so a group's descendants follow it. group_child addresses a shape by its top-level group
 * number and its listed child number.
 */
#include "batch/slide_shapes.hpp"

#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

using xml::Event;
using xml::EventKind;

// What the reading knows about one open element.
struct OpenElement {
    std::string_view local_name;
    std::optional<std::size_t> owner;  // the innermost shape open at or above it
    bool is_shape = false;             // the owner's own element
    bool in_tree = false;              // inside the shape tree
    bool alternate = false;            // inside mc:AlternateContent since the nearest container
    bool is_owner_transform = false;   // the owner's transform
};

// Uses the first attribute named exactly "id". If that value fails to unescape or to parse as a
// decimal number, or if there is no such attribute, the result is none.
std::optional<std::uint64_t> shape_id(const Event& tag) {
    for (const auto& attribute : tag.attributes()) {
        if (attribute.name != "id") continue;
        const auto value = xml::unescape_attribute_value(attribute.raw_value);
        return value ? xml::parse_u64_decimal(*value) : std::nullopt;
    }
    return std::nullopt;
}

// Only the root's first xmlns:a attribute is compared, raw, with the DrawingML namespace. A root
// without that attribute counts as not declaring it.
bool binds_drawingml(const Event& root) {
    for (const auto& attribute : root.attributes())
        if (attribute.name == "xmlns:a") return attribute.raw_value == kDrawingMlNamespace;
    return false;
}

TagSpan span_of(const Event& event) { return TagSpan{event.offset, event.offset + event.raw.size()}; }

}  // namespace

std::vector<std::size_t> SlideShapes::listed_children(std::size_t group) const {
    std::vector<std::size_t> children;
    // Because shapes are in document order, the loop stops at the first shape outside the group.
    // The parent test passes over grandchildren.
    for (std::size_t i = group + 1; i < shapes.size() && shapes[group].contains(shapes[i]); ++i)
        if (shapes[i].parent == group && shapes[i].listed) children.push_back(i);
    return children;
}

std::optional<std::size_t> SlideShapes::top_level_group(std::uint64_t group_index) const {
    std::uint64_t seen = 0;
    for (const std::size_t i : top_level)
        if (shapes[i].local_name == "grpSp" && seen++ == group_index) return i;
    return std::nullopt;
}

std::optional<std::size_t> SlideShapes::group_child(std::uint64_t group_index, std::uint64_t child_index) const {
    const auto group = top_level_group(group_index);
    if (!group) return std::nullopt;
    const auto children = listed_children(*group);
    if (child_index >= children.size()) return std::nullopt;
    return children[child_index];
}

Result<SlideShapes> read_slide_shapes(std::string_view xml, ShapeScope scope) {
    SlideShapes map;
    xml::Reader reader(xml);
    std::vector<OpenElement> open;
    bool root_seen = false;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        if (event.kind == EventKind::End) {
            const OpenElement closed = open.back();
            open.pop_back();
            // For a shape with content, the end is known only here, just past its end tag.
            if (closed.is_shape) map.shapes[*closed.owner].end = reader.offset();
            if (closed.local_name == "nvGraphicFramePr" && !open.empty() && open.back().is_shape)
                map.shapes[*open.back().owner].after_non_visual = reader.offset();
            continue;
        }
        if (!event.is_start_like()) continue;
        if (!root_seen) {
            root_seen = true;
            map.root_declares_drawingml = binds_drawingml(event);
        }

        const OpenElement* parent = open.empty() ? nullptr : &open.back();
        const std::string_view local = event.local_name();
        OpenElement element{.local_name = local,
                            .owner = parent ? parent->owner : std::nullopt,
                            .in_tree = parent ? parent->in_tree : scope == ShapeScope::Element,
                            .alternate = parent && parent->alternate};
        if (xml::is_shape_element_name(local) && element.in_tree) {
            const std::size_t index = map.shapes.size();
            SlideShape& shape = map.shapes.emplace_back();
            shape.start = event.offset;
            // A self-closing shape gets no End event, so its end is taken from the tag itself.
            if (event.kind == EventKind::Empty) shape.end = event.offset + event.raw.size();
            shape.name = event.name;
            shape.local_name = local;
            shape.parent = element.owner;
            // Shapes inside AlternateContent are recorded but not listed, so they get no group or
            // child address.
            shape.listed = !element.alternate;
            if (shape.listed && !shape.parent) map.top_level.push_back(index);
            element.owner = index;
            element.is_shape = true;
            // The shape's descendants start with alternate cleared, so only an AlternateContent
            // nested under the shape hides them.
            element.alternate = false;
        } else if (local == "spTree" && !element.in_tree) {
            element.in_tree = true;
        } else if (local == "AlternateContent") {
            element.alternate = true;
        } else if (element.owner) {
            SlideShape& owner = map.shapes[*element.owner];
            const bool direct_child = parent->is_shape;
            // The shape's id comes from the first cNvPr within it that yields one. A nested
            // shape's cNvPr belongs to that nested shape instead.
            if (local == "cNvPr" && !owner.id) {
                owner.id = shape_id(event);
            } else if (local == "xfrm" && !owner.has_transform) {
                owner.has_transform = true;
                // Only the first xfrm counts as the shape's transform. Its off and ext are taken
                // only as direct children of that xfrm.
                element.is_owner_transform = true;
            } else if (parent->is_owner_transform && (local == "off" || local == "ext")) {
                auto& tag = local == "off" ? owner.offset_tag : owner.extent_tag;
                if (!tag) tag = span_of(event);
            } else if (direct_child && (local == "spPr" || local == "grpSpPr") && !owner.properties_tag) {
                owner.properties_tag = span_of(event);
                // Only the first spPr or grpSpPr directly under the shape is kept, noting whether
                // it was self-closing.
                owner.properties_empty = event.kind == EventKind::Empty;
            } else if (direct_child && local == "nvGraphicFramePr" && event.kind == EventKind::Empty) {
                // A self-closing nvGraphicFramePr gets no End event, so the position after it is
                // set here.
                owner.after_non_visual = event.offset + event.raw.size();
            }
        }
        if (event.kind == EventKind::Start) open.push_back(element);
    }
    return map;
}

}  // namespace varnex
