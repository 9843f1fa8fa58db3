// The one limit on how much of a package is held in memory at once.
#pragma once

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "base/error.hpp"

namespace varnex {

// The most bytes of one part held whole in memory: slide and other XML parts, relationships,
// content types, workbook parts, files read for embedding. A larger one is refused before any
// buffer grows past this. Whatever is only streamed (digests, raw copies) has no limit.
inline constexpr std::uint64_t kPartSizeCeiling = std::uint64_t{256} << 20;

// The zip error for `what` ("entry ppt/slides/slide1.xml", "file /tmp/clip.mp4") passing the
// ceiling.
inline tl::unexpected<VarnexError> part_too_large(std::string_view what) {
    return zip_error(fmt::format("{} is larger than the {} MiB limit for a part held in memory", what,
                                 kPartSizeCeiling >> 20));
}

}  // namespace varnex
