// Connectors (`p:cxnSp`) between two points, optionally glued to shapes by id, at any target of
// insertion_targets; and the combined addition of two auto shapes with a connector glued between
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "shapes/shape_add_frame.hpp"
#include "shapes/shape_xml_writers.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// The display name ("Connector") of the three connector presets, `line`, `bentConnector3` and
// `curvedConnector3`, matched exactly; invalid input "unsupported connector preset geometry: {}"
// for any other text.
Result<std::string_view> connector_display_name(std::string_view preset);

// An end glued to a shape: its id and the index of its connection point.
struct ConnectionSite {
    std::uint64_t shape_id = 0;
    std::uint64_t point_index = 0;
};

struct ConnectorSpec {
    std::string_view preset;
    std::int64_t begin_x = 0;
    std::int64_t begin_y = 0;
    std::int64_t end_x = 0;
    std::int64_t end_y = 0;
    std::optional<ConnectionSite> begin;
    std::optional<ConnectionSite> end;
};
// The connector's frame: the box of its two points, flipped horizontally when it ends left of
// where it begins and vertically when it ends above.
ShapeFrame connector_frame(const ConnectorSpec& spec);
// <p:cxnSp> with the sites (a:stCxn, a:endCxn), the frame and the theme's connector style (line
// 2, fill 0, effect 1 in accent1, minor font in tx1).
void write_connector(xml::Writer& writer, std::uint64_t id, const ConnectorSpec& spec);

// ---- Operations ------------------------------------------------------------------------------
//
// Presets and coordinates are checked before any file is opened. A begin site exists exactly
// when `begin_shape_id` is given, its point index defaulting to 0 (likewise for the end).

Result<ConnectorAddSummary> add_connected_connector(const std::string& input, const std::string& output,
                                                    std::uint64_t slide_index, const ShapeTarget& target,
                                                    std::string_view preset_geometry, std::uint64_t begin_x_emu,
                                                    std::uint64_t begin_y_emu, std::uint64_t end_x_emu,
                                                    std::uint64_t end_y_emu, std::optional<std::uint64_t> begin_shape_id,
                                                    std::optional<std::uint64_t> begin_cxn_pt_idx,
                                                    std::optional<std::uint64_t> end_shape_id,
                                                    std::optional<std::uint64_t> end_cxn_pt_idx);
Result<ConnectorAddSummary> add_connector(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                          const ShapeTarget& target, std::string_view preset_geometry,
                                          std::uint64_t begin_x_emu, std::uint64_t begin_y_emu, std::uint64_t end_x_emu,
                                          std::uint64_t end_y_emu);

// Two auto shapes (ids m + 1 and m + 2, no text) and a connector (m + 3) glued from the first to
// the second, all three at the target's insertion point in that order; the summary reports the
// connector.
Result<ConnectorAddSummary> add_connector_between_auto_shapes(
    const std::string& input, const std::string& output, std::uint64_t slide_index, const ShapeTarget& target,
    std::string_view begin_preset_geometry, std::uint64_t begin_x_emu, std::uint64_t begin_y_emu,
    std::uint64_t begin_cx_emu, std::uint64_t begin_cy_emu, std::string_view end_preset_geometry,
    std::uint64_t end_x_emu, std::uint64_t end_y_emu, std::uint64_t end_cx_emu, std::uint64_t end_cy_emu,
    std::string_view connector_preset_geometry, std::uint64_t connector_begin_x_emu,
    std::uint64_t connector_begin_y_emu, std::uint64_t connector_end_x_emu, std::uint64_t connector_end_y_emu,
    std::uint64_t begin_cxn_pt_idx, std::uint64_t end_cxn_pt_idx);

}  // namespace varnex
