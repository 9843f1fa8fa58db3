// The shapes that show stored media: pictures, movies (with their media node in the slide's
// timing) and OLE objects shown as an icon. The parts they name are added by slides/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "shapes/shape_xml_writers.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// <p:pic> named "Picture {id - 1}" showing the image of `relationship_id`, stretched to the frame.
void write_picture(xml::Writer& writer, std::uint64_t id, std::string_view relationship_id, const ShapeFrame& frame);

// The slide relationships a movie's picture names.
struct MovieRelationships {
    std::string media;
    std::string video;
    std::string poster;
};
// <p:pic> named `name` that plays the media: the video link, the PowerPoint 2010 media
// extension and the poster image.
void write_movie_picture(xml::Writer& writer, std::uint64_t id, std::string_view name, const MovieRelationships& ids,
                         const ShapeFrame& frame);

// The slide with a media node for shape `shape_id` in its timing: a new timing tree (before the
// slide's own p:extLst) when it has none, else a node in the child list of the root time node
// (nodeType="tmRoot"); a timing without such a list stays as it is.
Result<std::string> add_media_timing(std::string_view slide_xml, std::uint64_t shape_id);

struct OleObjectSpec {
    std::string_view ole_relationship_id;
    std::string_view icon_relationship_id;
    std::string_view prog_id;
    ShapeFrame frame;
    std::int64_t icon_cx = 0;
    std::int64_t icon_cy = 0;
};
// <p:graphicFrame> named "Object {id - 1}" holding p:oleObj shown as its icon picture.
void write_ole_object(xml::Writer& writer, std::uint64_t id, const OleObjectSpec& spec);

}  // namespace varnex
