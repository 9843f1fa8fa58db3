// Pictures: an image file stored as a media part (or an identical stored one reused), related to
// the slide and shown by a p:pic at any target; and the replacement of the images behind a
// relationship id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "package/package_io.hpp"
#include "shapes/shape_add_frame.hpp"
#include "shapes/shape_xml_writers.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

struct ImageAddSummary {
    ShapeAddSlide slide;
    std::string relationship_id;  // the one the picture's r:embed names, new or reused
    std::string image_part;
    std::uint64_t shape_id = 0;
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        slide.fields(f);
        f("relationship_id", relationship_id);
        f("image_part", image_part);
        f("shape_id", shape_id);
        facts.fields(f);
    }
};

struct ImageReplacementSummary {
    PathText path;
    std::string relationship_id;
    std::uint64_t replacements = 0;
    std::vector<std::string> replaced_parts;  // in archive order
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        f("path", path);
        f("relationship_id", relationship_id);
        f("replacements", replacements);
        f("replaced_parts", replaced_parts);
        facts.fields(f);
    }
};

// The media part directly in ppt/media/ named image*.{extension} (any letter case) whose bytes
// equal `bytes`, the first in archive order. Only entries whose stored size and CRC-32 match
// are decompressed and hashed.
Result<std::optional<std::string>> find_identical_image(const Package& package, std::string_view bytes,
                                                        std::string_view extension);

Result<ImageAddSummary> add_image(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                  const ShapeTarget& target, const std::string& image_path, std::uint64_t x_emu,
                                  std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu);

// Every internal image relationship `relationship_id` of the slide at `slide_index`, or of every
// slide, gets the file's bytes; every entry is written anew. A relationship that names the
// content types, a relationships part or an XML part is refused.
Result<ImageReplacementSummary> replace_image(const std::string& input, const std::string& output,
                                              std::optional<std::uint64_t> slide_index,
                                              std::string_view relationship_id, const std::string& image_path);
Result<ImageReplacementSummary> replace_image_on_every_slide(const std::string& input, const std::string& output,
                                                             std::string_view relationship_id,
                                                             const std::string& image_path);
Result<ImageReplacementSummary> replace_image_at_index(const std::string& input, const std::string& output,
                                                       std::uint64_t slide_index, std::string_view relationship_id,
                                                       const std::string& image_path);

}  // namespace varnex
