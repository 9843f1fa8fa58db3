// The slide list of ppt/presentation.xml: its order, the removal of deleted slides from it (and
// from custom shows and sections), and new slide ids.
//
// The slide list is the `sldIdLst` that is a direct child of the root. Section lists repeat the
// local names (`p14:sldIdLst`, `p14:sldId`) but are not slide lists: they name slides by slide
// id and are only ever pruned of deleted ones.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "package/edit_frame.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

inline constexpr std::uint64_t kFirstSlideId = 256;
inline constexpr std::uint64_t kLastSlideId = 2147483647;

// The unescaped value of the first attribute named `r:id` or ending in ":id"; empty when none.
std::string extract_rel_id_from_attributes(const xml::Event& tag);

// Puts the slide list's `sldId` elements in the order of `slide_indices` (the k-th index is the
// current position of the slide that moves to position k). White space and comments stay where
// they are; the elements move between them. The count is 0, with the input returned as it is,
// when the order is the identity. Invalid input "slide order has {} entries for {} slides",
// "slide order index {} was not found", "slide order index {} is duplicated"; xml text decode
// "presentation has no slide id list", "unexpected EOF while reading slide id".
Result<SlideRewrite> reorder_slide_ids(std::string_view presentation_xml,
                                       const std::vector<std::uint64_t>& slide_indices);

using IdSet = std::set<std::string, std::less<>>;

struct SlideListDeletion {
    std::string xml;
    std::vector<std::uint64_t> deleted_slide_ids;  // the ids of the sldId elements dropped
};

// Drops the slide list's sldId elements whose relationship id is deleted, the custom shows'
// slide references to them and their slide ids from the sections. With an ordered list of
// survivor relationship ids, the kept sldId elements follow it (white space and comments of
// the list first), and kept elements it does not name are dropped.
Result<SlideListDeletion> rewrite_presentation_xml_for_slide_deletion(
    std::string_view presentation_xml, const IdSet& deleted_relationship_ids,
    const std::optional<std::vector<std::string>>& ordered_survivor_relationship_ids);

// A new slide id: one more than the largest, or the smallest free id from 256 when that would
// pass 2147483647. Invalid input when every id of the range is taken.
Result<std::uint64_t> allocate_slide_id(std::string_view presentation_xml);

// When the presentation has sections, `slide_id` is added at the end of the last section (a new
// slide is the last slide); otherwise the text comes back unchanged.
Result<std::string> add_slide_id_to_last_section(std::string_view presentation_xml, std::uint64_t slide_id);

}  // namespace varnex
