// The animation of a slide without the shapes that were deleted from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/error.hpp"

namespace varnex {

// The slide with no animation left pointing at the shapes of `shape_ids`:
// - a time node (an element of a `childTnLst`, `subTnLst` or `tnLst`) whose own content targets
//   one of them (`spTgt` or `inkTgt` with that `spid`, in a behaviour or in a trigger
//   condition) is removed whole, and so is a time node whose every child node is removed;
// - build entries of `bldLst` (`bldP`, `bldDgm`, `bldGraphic`, `bldOleChart`) with that `spid`
//   are removed, and the `bldLst` with them when it ends up empty;
// - a `timing` element left with no time node and no build entry is removed entirely, so the
//   slide keeps a valid `p:timing` or none.
// Everything else keeps its bytes. Xml error on malformed markup.
Result<std::string> remove_animation_of_shapes(std::string_view slide_xml,
                                               const std::unordered_set<std::uint64_t>& shape_ids);

}  // namespace varnex
