/*
 * Builds connector shapes (<p:cxnSp>) and inserts them into a slide, either alone or joined to two
 * new auto shapes. Each operation checks the connector preset and every coordinate first, placing
 * the end points in a ConnectorSpec. write_connector then turns the two points into a bounding
 * frame with flips and writes any connection sites. add_shapes_to_slide reserves the ids and calls
 * the writer callback, and summary packs the result together with the id of the connector itself.
 */
#include "shapes/connectors.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "inspect/auto_shape_names.hpp"
#include "shapes/auto_shapes.hpp"

namespace varnex {

namespace {

// A site exists only when a shape id is given. A point index without a shape id is dropped, and a
// missing index means point 0, so shape 5 with no index gives {5, 0}.
std::optional<ConnectionSite> site(std::optional<std::uint64_t> shape_id, std::optional<std::uint64_t> point_index) {
    if (!shape_id) return std::nullopt;
    return ConnectionSite{*shape_id, point_index.value_or(0)};
}

// Writes nothing for an absent site, so a connector may be joined at one end only.
void write_site(xml::Writer& writer, std::string_view name, const std::optional<ConnectionSite>& site) {
    if (site) writer.element(name).attr("id", site->shape_id).attr("idx", site->point_index).empty();
}

// The two end points checked and placed in a spec, named after their parameters.
Result<ConnectorSpec> checked_connector(std::string_view preset, std::string_view prefix, std::uint64_t begin_x,
                                        std::uint64_t begin_y, std::uint64_t end_x, std::uint64_t end_y) {
    // Each coordinate is checked in turn and the first failure returns. Its error names the
    // parameter, so with the prefix "connector_" the first check reports "connector_begin_x_emu".
    ConnectorSpec spec{.preset = preset};
    VARNEX_TRY_ASSIGN(spec.begin_x, checked_position(fmt::format("{}begin_x_emu", prefix), begin_x));
    VARNEX_TRY_ASSIGN(spec.begin_y, checked_position(fmt::format("{}begin_y_emu", prefix), begin_y));
    VARNEX_TRY_ASSIGN(spec.end_x, checked_position(fmt::format("{}end_x_emu", prefix), end_x));
    VARNEX_TRY_ASSIGN(spec.end_y, checked_position(fmt::format("{}end_y_emu", prefix), end_y));
    return spec;
}

// Positions and sizes go through different checks (checked_position and checked_size); the prefix
// "begin_" names the sizes "begin_cx_emu" and "begin_cy_emu".
Result<ShapeFrame> checked_auto_shape_frame(std::string_view prefix, std::uint64_t x, std::uint64_t y,
                                            std::uint64_t cx, std::uint64_t cy) {
    ShapeFrame frame;
    VARNEX_TRY_ASSIGN(frame.x, checked_position(fmt::format("{}x_emu", prefix), x));
    VARNEX_TRY_ASSIGN(frame.y, checked_position(fmt::format("{}y_emu", prefix), y));
    VARNEX_TRY_ASSIGN(frame.cx, checked_size(fmt::format("{}cx_emu", prefix), cx));
    VARNEX_TRY_ASSIGN(frame.cy, checked_size(fmt::format("{}cy_emu", prefix), cy));
    return frame;
}

// The id is passed apart from `added` because the three-shape operation reports the connector, not
// the first shape it wrote.
ConnectorAddSummary summary(ShapesAdded&& added, std::string_view preset, std::uint64_t shape_id) {
    return ConnectorAddSummary{.slide = std::move(added.slide),
                               .preset_geometry = std::string(preset),
                               .shape_id = shape_id,
                               .facts = added.facts};
}

}  // namespace

// Only these three presets are accepted. The callers here use the call only to reject other
// presets and discard the returned name.
Result<std::string_view> connector_display_name(std::string_view preset) {
    if (preset == "line" || preset == "bentConnector3" || preset == "curvedConnector3") return "Connector";
    return invalid_input(fmt::format("unsupported connector preset geometry: {}", preset));
}

// The frame is the bounding box of the two points, and the flips record the direction from begin
// to end. For example, begin (100, 50) and end (40, 80) give x 40, y 50, cx 60, cy 30, flip_h true
// and flip_v false; equal coordinates give a size of 0 and no flip.
ShapeFrame connector_frame(const ConnectorSpec& spec) {
    // The points are coordinates, so each difference stays within the 64-bit range.
    return ShapeFrame{.x = std::min(spec.begin_x, spec.end_x),
                      .y = std::min(spec.begin_y, spec.end_y),
                      .cx = spec.end_x > spec.begin_x ? spec.end_x - spec.begin_x : spec.begin_x - spec.end_x,
                      .cy = spec.end_y > spec.begin_y ? spec.end_y - spec.begin_y : spec.begin_y - spec.end_y,
                      .flip_h = spec.end_x < spec.begin_x,
                      .flip_v = spec.end_y < spec.begin_y};
}

void write_connector(xml::Writer& writer, std::uint64_t id, const ConnectorSpec& spec) {
    writer.element("p:cxnSp").open();
    writer.element("p:nvCxnSpPr").open();
    write_shape_identity(writer, id, "Connector");
    // The connection element gets children only when at least one end is joined; otherwise it is
    // written empty.
    if (spec.begin || spec.end) {
        writer.element("p:cNvCxnSpPr").open();
        write_site(writer, "a:stCxn", spec.begin);
        write_site(writer, "a:endCxn", spec.end);
        writer.write_end("p:cNvCxnSpPr");
    } else {
        writer.element("p:cNvCxnSpPr").empty();
    }
    writer.element("p:nvPr").empty();
    writer.write_end("p:nvCxnSpPr");

    writer.element("p:spPr").open();
    // The frame is derived from the end points only here, so a spec carries just the points.
    write_transform(writer, connector_frame(spec));
    writer.element("a:prstGeom").attr("prst", spec.preset).open();
    writer.element("a:avLst").empty();
    writer.write_end("a:prstGeom");
    writer.write_end("p:spPr");
    // The style is the fixed kConnectorStyle, written after <p:spPr> and before the shape closes.
    write_shape_style(writer, kConnectorStyle);
    writer.write_end("p:cxnSp");
}

Result<ConnectorAddSummary> add_connected_connector(const std::string& input, const std::string& output,
                                                    std::uint64_t slide_index, const ShapeTarget& target,
                                                    std::string_view preset_geometry, std::uint64_t begin_x_emu,
                                                    std::uint64_t begin_y_emu, std::uint64_t end_x_emu,
                                                    std::uint64_t end_y_emu, std::optional<std::uint64_t> begin_shape_id,
                                                    std::optional<std::uint64_t> begin_cxn_pt_idx,
                                                    std::optional<std::uint64_t> end_shape_id,
                                                    std::optional<std::uint64_t> end_cxn_pt_idx) {
    // Only whether the preset is valid matters here; the returned name is discarded.
    VARNEX_TRY(connector_display_name(preset_geometry));
    VARNEX_TRY_ASSIGN(ConnectorSpec spec,
                      checked_connector(preset_geometry, "", begin_x_emu, begin_y_emu, end_x_emu, end_y_emu));
    // Each end takes its site from its optional id and index pair, as site() builds it.
    spec.begin = site(begin_shape_id, begin_cxn_pt_idx);
    spec.end = site(end_shape_id, end_cxn_pt_idx);
    VARNEX_TRY_ASSIGN(ShapesAdded added,
                      add_shapes_to_slide(input, output, slide_index, target, 1,
                                          [&](xml::Writer& writer, std::uint64_t id) { write_connector(writer, id, spec); }));
    // One id was reserved, so the connector is added.first_id.
    const std::uint64_t shape_id = added.first_id;
    return summary(std::move(added), preset_geometry, shape_id);
}

// Passes no sites, so the connector is unjoined at both ends.
Result<ConnectorAddSummary> add_connector(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                          const ShapeTarget& target, std::string_view preset_geometry,
                                          std::uint64_t begin_x_emu, std::uint64_t begin_y_emu, std::uint64_t end_x_emu,
                                          std::uint64_t end_y_emu) {
    return add_connected_connector(input, output, slide_index, target, preset_geometry, begin_x_emu, begin_y_emu,
                                   end_x_emu, end_y_emu, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// Writes two auto shapes without text or guides and a connector joined to them, all in a single
// add_shapes_to_slide call. All three presets, both frames and the connector's points are checked
// before that call, in the order below.
Result<ConnectorAddSummary> add_connector_between_auto_shapes(
    const std::string& input, const std::string& output, std::uint64_t slide_index, const ShapeTarget& target,
    std::string_view begin_preset_geometry, std::uint64_t begin_x_emu, std::uint64_t begin_y_emu,
    std::uint64_t begin_cx_emu, std::uint64_t begin_cy_emu, std::string_view end_preset_geometry,
    std::uint64_t end_x_emu, std::uint64_t end_y_emu, std::uint64_t end_cx_emu, std::uint64_t end_cy_emu,
    std::string_view connector_preset, std::uint64_t connector_begin_x_emu, std::uint64_t connector_begin_y_emu,
    std::uint64_t connector_end_x_emu, std::uint64_t connector_end_y_emu, std::uint64_t begin_cxn_pt_idx,
    std::uint64_t end_cxn_pt_idx) {
    VARNEX_TRY_ASSIGN(const std::string begin_name, auto_shape_display_name(begin_preset_geometry));
    VARNEX_TRY_ASSIGN(const std::string end_name, auto_shape_display_name(end_preset_geometry));
    VARNEX_TRY(connector_display_name(connector_preset));
    // The connector's points are given separately and are not derived from the two shapes' frames.
    VARNEX_TRY_ASSIGN(const ShapeFrame begin_frame,
                      checked_auto_shape_frame("begin_", begin_x_emu, begin_y_emu, begin_cx_emu, begin_cy_emu));
    VARNEX_TRY_ASSIGN(const ShapeFrame end_frame,
                      checked_auto_shape_frame("end_", end_x_emu, end_y_emu, end_cx_emu, end_cy_emu));
    VARNEX_TRY_ASSIGN(ConnectorSpec connector,
                      checked_connector(connector_preset, "connector_", connector_begin_x_emu, connector_begin_y_emu,
                                        connector_end_x_emu, connector_end_y_emu));
    // No text and a null guides pointer, so each shape's <a:avLst> is written empty.
    const AutoShapeSpec begin{begin_preset_geometry, begin_name, begin_frame, std::nullopt, nullptr};
    const AutoShapeSpec end{end_preset_geometry, end_name, end_frame, std::nullopt, nullptr};
    // A count of 3 reserves the ids used from `id`: with a first id of 7 the shapes are 7 and 8
    // and the connector is 9, joined by stCxn id 7 and endCxn id 8.
    VARNEX_TRY_ASSIGN(ShapesAdded added,
                      add_shapes_to_slide(input, output, slide_index, target, 3, [&](xml::Writer& writer, std::uint64_t id) {
                          write_auto_shape(writer, id, begin);
                          write_auto_shape(writer, id + 1, end);
                          // The sites can be set only here, where the reserved ids are known;
                          // `connector` is captured by reference and changed in place.
                          connector.begin = ConnectionSite{id, begin_cxn_pt_idx};
                          connector.end = ConnectionSite{id + 1, end_cxn_pt_idx};
                          write_connector(writer, id + 2, connector);
                      }));
    // The summary reports the connector's id, two past the first reserved one.
    const std::uint64_t shape_id = added.first_id + 2;
    return summary(std::move(added), connector_preset, shape_id);
}

}  // namespace varnex
