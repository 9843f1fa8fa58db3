// The slide order step of an edit batch: the presentation's slide list put into a new order.
//
// Kept apart so that it can give way to the slide subsystem's own reorder transform (the same
// contract) once both live on one branch.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "package/edit_frame.hpp"

namespace varnex {

// Puts the `sldId` elements of the first `sldIdLst` in the order of `slide_indices` (the k-th
// index is the current position of the slide that moves to position k); white space and
// comments between them stay where they are. Count 1, or 0 with the input returned as it is when
// the order is the identity. Invalid input "slide order has {} entries for {} slides", "slide
// order index {} was not found", "slide order index {} is duplicated"; xml text decode
// "presentation has no slide id list", "unexpected EOF while reading slide id".
Result<SlideRewrite> reorder_slide_id_list(std::string_view presentation_xml,
                                           const std::vector<std::uint64_t>& slide_indices);

}  // namespace varnex
