/*
 * Writes the XML of picture, movie and icon-style OLE shapes, and splices a media playback node
 * into a slide's timing tree. The shape writers stream elements into a caller's xml::Writer.
 * write_picture and write_movie_picture each open p:pic and its non-visual part, then hand the
 * image fill, geometry and closing tag to a shared helper. add_media_timing works on the whole
 * slide text instead. One reading pass records the offsets of the timing, the root time node's
 * child list and the slide's end tag. The output is then the original text with new XML written at
 * one of those offsets.
 */
#include "shapes/media_shapes.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

constexpr std::string_view kPowerPoint2010Namespace = "http://schemas.microsoft.com/office/powerpoint/2010/main";
// Used only as the uri of the p:ext that carries a movie picture's p14:media element.
constexpr std::string_view kMediaExtensionUri = "{DAA4B4D4-6D71-4841-9C94-3DE7FCFB9230}";
constexpr std::string_view kOleUri = "http://schemas.openxmlformats.org/presentationml/2006/ole";

// Writes one p:video node. Its time node has id `node_id`, holds its state after playing
// (fill="hold") and starts on an indefinite delay. Its target is the shape `shape_id`. The caller
// chooses a node id not already used in the slide's timing.
void write_media_node(xml::Writer& writer, std::uint64_t node_id, std::uint64_t shape_id) {
    writer.element("p:video").open();
    writer.element("p:cMediaNode").attr("vol", "80000").open();
    writer.element("p:cTn").attr("id", node_id).attr("fill", "hold").attr("display", "0").open();
    writer.element("p:stCondLst").open();
    writer.element("p:cond").attr("delay", "indefinite").empty();
    writer.write_end("p:stCondLst");
    writer.write_end("p:cTn");
    writer.element("p:tgtEl").open();
    writer.element("p:spTgt").attr("spid", shape_id).empty();
    writer.write_end("p:tgtEl");
    writer.write_end("p:cMediaNode");
    writer.write_end("p:video");
}

// Where the slide's timing stands, read in one pass.
struct TimingLayout {
    bool has_timing = false;
    std::optional<std::size_t> extension_list;  // the slide's direct-child p:extLst
    std::optional<std::size_t> root_end;        // the slide's end tag
    std::optional<xml::Event> root_child_list;  // the root time node's p:childTnLst start
    // The insertion point. For an empty-element list it is the list's own start offset; otherwise
    // it is the offset of the list's end tag.
    std::optional<std::size_t> root_child_list_end;
    // Taken from every cTn in the slide, inside timing or not. It stays 0 when no cTn has a
    // readable id.
    std::uint64_t largest_node_id = 0;
};

// Walks the slide once with the event reader. Judging by how depths are compared, a start tag
// reports its own depth, while an empty element reports one less, which element_depth corrects.
// Depth 2 is therefore a direct child of the slide root. An end tag reports the depth after it
// closes, so an end at the root node's depth closes its child list, and depth 0 is the slide's end
// tag.
Result<TimingLayout> read_timing_layout(std::string_view slide_xml) {
    TimingLayout layout;
    xml::Reader reader(slide_xml);
    std::size_t timing_depth = 0;    // depth inside p:timing, 0 outside
    std::size_t root_node_depth = 0;  // depth inside the tmRoot p:cTn, 0 before it
    bool in_root_child_list = false;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        const std::size_t depth = reader.depth();
        const std::string_view name = event.local_name();
        if (event.is_start_like()) {
            const std::size_t element_depth = event.kind == xml::EventKind::Start ? depth : depth + 1;
            // An empty <p:timing/> still counts as timing, but it sets no depth, so no root node
            // is looked for inside it.
            if (element_depth == 2 && name == "timing") {
                layout.has_timing = true;
                if (event.kind == xml::EventKind::Start) timing_depth = depth;
            } else if (element_depth == 2 && name == "extLst" && !layout.extension_list) {
                layout.extension_list = event.offset;
            }
            // Only the first tmRoot cTn written as a start tag inside timing is tracked as the
            // root.
            if (name == "cTn") {
                if (const auto id = xml::extract_u64_attr(event, "id"))
                    layout.largest_node_id = std::max(layout.largest_node_id, *id);
                if (timing_depth && !root_node_depth && event.kind == xml::EventKind::Start &&
                    xml::raw_attribute(event, "nodeType") == "tmRoot")
                    root_node_depth = depth;
            }
            // Example: a root cTn opened at depth 4 puts its own childTnLst at depth 5; childTnLst
            // elements of nested nodes sit deeper and are skipped.
            if (root_node_depth && element_depth == root_node_depth + 1 && name == "childTnLst" &&
                !layout.root_child_list) {
                layout.root_child_list = event;
                // For <p:childTnLst/>, the start offset is also where add_media_timing rewrites
                // the tag into an open tag and an end tag.
                if (event.kind == xml::EventKind::Empty) layout.root_child_list_end = event.offset;
                else in_root_child_list = true;
            }
        } else if (event.kind == xml::EventKind::End) {
            if (in_root_child_list && depth == root_node_depth) {
                layout.root_child_list_end = event.offset;
                in_root_child_list = false;
            }
            // Leaving timing or the root node clears its depth, so later elements are not taken as
            // being inside it.
            if (timing_depth && depth < timing_depth) timing_depth = 0;
            if (root_node_depth && depth < root_node_depth) root_node_depth = 0;
            if (depth == 0) layout.root_end = event.offset;
        }
    }
    return layout;
}

// The stretched image of a picture and its rectangle on the slide, through the picture's end.
void write_picture_fill_and_frame(xml::Writer& writer, std::string_view image_relationship_id, const ShapeFrame& frame) {
    // This helper writes </p:pic>, so the caller must already have opened p:pic and written
    // p:nvPicPr.
    writer.element("p:blipFill").open();
    writer.element("a:blip").attr("r:embed", image_relationship_id).empty();
    writer.element("a:stretch").open();
    writer.element("a:fillRect").empty();
    writer.write_end("a:stretch");
    writer.write_end("p:blipFill");
    writer.element("p:spPr").open();
    write_transform(writer, frame);
    writer.element("a:prstGeom").attr("prst", "rect").open();
    writer.element("a:avLst").empty();
    writer.write_end("a:prstGeom");
    writer.write_end("p:spPr");
    writer.write_end("p:pic");
}

}  // namespace

// Opens p:pic with the default picture identity and an aspect-ratio lock; the shared helper writes
// the rest and closes it.
void write_picture(xml::Writer& writer, std::uint64_t id, std::string_view relationship_id, const ShapeFrame& frame) {
    writer.element("p:pic").open();
    writer.element("p:nvPicPr").open();
    write_shape_identity(writer, id, "Picture");
    writer.element("p:cNvPicPr").open();
    writer.element("a:picLocks").attr("noChangeAspect", "1").empty();
    writer.write_end("p:cNvPicPr");
    writer.element("p:nvPr").empty();
    writer.write_end("p:nvPicPr");
    write_picture_fill_and_frame(writer, relationship_id, frame);
}

void write_movie_picture(xml::Writer& writer, std::uint64_t id, std::string_view name, const MovieRelationships& ids,
                         const ShapeFrame& frame) {
    writer.element("p:pic").open();
    writer.element("p:nvPicPr").open();
    writer.element("p:cNvPr").attr("id", id).attr("name", name).open();
    writer.element("a:hlinkClick").attr("r:id", "").attr("action", "ppaction://media").empty();
    writer.write_end("p:cNvPr");
    writer.element("p:cNvPicPr").open();
    writer.element("a:picLocks").attr("noChangeAspect", "1").empty();
    writer.write_end("p:cNvPicPr");
    writer.element("p:nvPr").open();
    // The video is written as a link and the media as an embed, each through its own relationship
    // id from `ids`; the poster id goes to the fill helper.
    writer.element("a:videoFile").attr("r:link", ids.video).empty();
    writer.element("p:extLst").open();
    writer.element("p:ext").attr("uri", kMediaExtensionUri).open();
    writer.element("p14:media").attr("xmlns:p14", kPowerPoint2010Namespace).attr("r:embed", ids.media).empty();
    writer.write_end("p:ext");
    writer.write_end("p:extLst");
    writer.write_end("p:nvPr");
    writer.write_end("p:nvPicPr");
    write_picture_fill_and_frame(writer, ids.poster, frame);
}

// With no p:timing, it writes a fresh tree whose root cTn has id 1 and whose media node has id 2,
// placed before the slide's first direct-child p:extLst or else before the slide's end tag. With
// timing present, the media node gets the largest cTn id plus one and becomes the last child of
// the root's list. Example: cTn ids 1, 2 and 7 give node id 8.
Result<std::string> add_media_timing(std::string_view slide_xml, std::uint64_t shape_id) {
    VARNEX_TRY_ASSIGN(const TimingLayout layout, read_timing_layout(slide_xml));
    xml::Writer writer(slide_xml.size() + 512);
    if (!layout.has_timing) {
        // Without the slide's end tag there is no place to insert, so the input is refused.
        if (!layout.root_end) return invalid_input("slide XML is missing </p:sld>");
        const std::size_t at = layout.extension_list.value_or(*layout.root_end);
        writer.write_raw(slide_xml.substr(0, at));
        writer.element("p:timing").open();
        writer.element("p:tnLst").open();
        writer.element("p:par").open();
        writer.element("p:cTn").attr("id", "1").attr("dur", "indefinite").attr("restart", "never").attr("nodeType", "tmRoot").open();
        writer.element("p:childTnLst").open();
        write_media_node(writer, 2, shape_id);
        writer.write_end("p:childTnLst");
        writer.write_end("p:cTn");
        writer.write_end("p:par");
        writer.write_end("p:tnLst");
        writer.write_end("p:timing");
        writer.write_raw(slide_xml.substr(at));
        return writer.finish();
    }
    // A timing whose root has no child list, or whose list never closes, is returned unchanged.
    if (!layout.root_child_list || !layout.root_child_list_end) return std::string(slide_xml);
    // Keeps the +1 below from wrapping to 0.
    if (layout.largest_node_id == std::numeric_limits<std::uint64_t>::max())
        return invalid_input(fmt::format("timing node id {} has no successor", layout.largest_node_id));
    const std::uint64_t node_id = layout.largest_node_id + 1;
    const xml::Event& list = *layout.root_child_list;
    const std::size_t at = *layout.root_child_list_end;
    writer.write_raw(slide_xml.substr(0, at));
    // An empty list is copied up to its start, and its tag is rewritten without the trailing "/>".
    // Then ">" is written, the node is added and the end tag closes it. The copy resumes after the
    // original tag's bytes.
    if (list.kind == xml::EventKind::Empty) {
        // <p:childTnLst/> opened to hold the node
        writer.write_raw(list.raw.substr(0, list.raw.size() - 2));
        writer.write_raw(">");
        write_media_node(writer, node_id, shape_id);
        writer.write_end(list.name);
        writer.write_raw(slide_xml.substr(at + list.raw.size()));
    } else {
        // In an open list, `at` is the list's end tag, so the node is written as its last child.
        write_media_node(writer, node_id, shape_id);
        writer.write_raw(slide_xml.substr(at));
    }
    return writer.finish();
}

// Writes a graphic frame holding a p:oleObj shown as an icon of size icon_cx by icon_cy.
// write_graphic_frame_start leaves p:graphicFrame, a:graphic and a:graphicData open; the last
// three end tags close them after p:oleObj.
void write_ole_object(xml::Writer& writer, std::uint64_t id, const OleObjectSpec& spec) {
    // Id 0 is named "Object 0" rather than wrapping below zero.
    write_graphic_frame_start(writer, id, fmt::format("Object {}", id == 0 ? 0 : id - 1), spec.frame, kOleUri);
    writer.element("p:oleObj")
        .attr("showAsIcon", "1")
        .attr("r:id", spec.ole_relationship_id)
        .attr("imgW", spec.icon_cx)
        .attr("imgH", spec.icon_cy)
        .attr("progId", spec.prog_id)
        .open();
    writer.element("p:embed").empty();
    // The icon: a picture of id 0 without a name, in the frame's place.
    writer.element("p:pic").open();
    writer.element("p:nvPicPr").open();
    writer.element("p:cNvPr").attr("id", "0").attr("name", "").empty();
    writer.element("p:cNvPicPr").empty();
    writer.element("p:nvPr").empty();
    writer.write_end("p:nvPicPr");
    writer.element("p:blipFill").open();
    writer.element("a:blip").attr("r:embed", spec.icon_relationship_id).empty();
    writer.element("a:stretch").open();
    writer.element("a:fillRect").empty();
    writer.write_end("a:stretch");
    writer.write_end("p:blipFill");
    writer.element("p:spPr").open();
    write_transform(writer, spec.frame);
    writer.element("a:prstGeom").attr("prst", "rect").open();
    writer.element("a:avLst").empty();
    writer.write_end("a:prstGeom");
    writer.write_end("p:spPr");
    writer.write_end("p:pic");
    writer.write_end("p:oleObj");
    writer.write_end("a:graphicData");
    writer.write_end("a:graphic");
    writer.write_end("p:graphicFrame");
}

}  // namespace varnex
