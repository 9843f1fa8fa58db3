// The ids of new shapes. Where shapes go is insertion_targets' concern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace varnex {

// Shape ids are the schema's unsigned 32-bit numbers.
inline constexpr std::uint64_t kMaxShapeId = 4294967295;

// The largest `id` of any `p:cNvPr` tag of the slide (0 when there is none), read from whole
// attributes: quotes are honoured, so a `>` inside another attribute's value does not end the
// tag, and `spid` or `xml:id` are not `id`.
std::uint64_t largest_shape_id(std::string_view slide_xml);

// The first of `count` consecutive new ids: the largest id plus one. Invalid input when the
// last of them would pass kMaxShapeId.
Result<std::uint64_t> allocate_shape_ids(std::string_view slide_xml, std::uint64_t count = 1);

}  // namespace varnex
