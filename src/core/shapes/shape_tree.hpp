// The slide's own shape tree as an insertion target, and the ids of new shapes. The group
// targets build on these (insertion_targets).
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

// Where a new last child goes in a container whose end tag starts at `end_tag`: before a
// trailing extension list (`<p:extLst>` ... `</p:extLst>` followed only by white space), which
// the schema keeps last, else at the end tag itself.
std::size_t insertion_point_before_extensions(std::string_view text, std::size_t end_tag);

// The slide XML with `fragment` as the last shape of the slide's shape tree. Invalid input
// "slide XML is missing </p:spTree>" when there is no shape tree end.
Result<std::string> insert_into_slide_shape_tree(std::string_view slide_xml, std::string_view fragment);

}  // namespace varnex
