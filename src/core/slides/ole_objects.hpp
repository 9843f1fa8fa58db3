// Embedded OLE objects shown as an icon: the file stored as a new embedding part, the icon as a
// new media part, and a graphic frame holding p:oleObj at any target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "package/package_io.hpp"
#include "shapes/shape_add_frame.hpp"
#include "shapes/shape_xml_writers.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

struct OleObjectAddSummary {
    ShapeAddSlide slide;
    std::string ole_relationship_id;
    std::string icon_relationship_id;
    std::string ole_part;
    std::string icon_part;
    std::uint64_t shape_id = 0;  // the graphic frame's
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        slide.fields(f);
        f("ole_relationship_id", ole_relationship_id);
        f("icon_relationship_id", icon_relationship_id);
        f("ole_part", ole_part);
        f("icon_part", icon_part);
        f("shape_id", shape_id);
        facts.fields(f);
    }
};

// Without `icon_path`, a built-in PNG is the icon.
Result<OleObjectAddSummary> add_ole_object(const std::string& input, const std::string& output,
                                           std::uint64_t slide_index, const ShapeTarget& target,
                                           const std::string& object_path, std::string_view prog_id,
                                           std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu,
                                           std::uint64_t cy_emu, std::optional<std::string> icon_path,
                                           std::uint64_t icon_cx_emu, std::uint64_t icon_cy_emu);

}  // namespace varnex
