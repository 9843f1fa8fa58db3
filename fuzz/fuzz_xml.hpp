// What several fuzz targets check of the XML they produce, and how they pick an insertion
// target from a byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "shapes/insertion_targets.hpp"
#include "xml/xml_events.hpp"

namespace varnex::fuzzing {

// The reader reaches the end without an error, with every element closed.
inline bool reads_to_the_end(std::string_view xml) {
    xml::Reader reader(xml);
    for (;;) {
        const auto event = reader.next();
        if (!event) return false;
        if (event->kind == xml::EventKind::Eof) return reader.depth() == 0;
    }
}

// One of the five target kinds, with indices 0 or 1 from the selector's upper bits.
inline ShapeTarget target_from(std::uint8_t selector) {
    const std::uint64_t a = (selector >> 3) & 1, b = (selector >> 4) & 1, c = (selector >> 5) & 1;
    switch (selector % 5) {
        case 0: return ShapeTarget::of<TargetKind::Slide>();
        case 1: return ShapeTarget::of<TargetKind::Group>(a);
        case 2: return ShapeTarget::of<TargetKind::NestedGroup>(a, b);
        case 3: return ShapeTarget::of<TargetKind::DeeperNestedGroup>(a, b, c);
        default: return ShapeTarget::of<TargetKind::NewGroupInGroup>(a);
    }
}

}  // namespace varnex::fuzzing
