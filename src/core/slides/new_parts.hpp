// Names and numbers of the parts, relationships and content types that slide operations add.
//
// Package part names are compared without regard to ASCII case, so a new name is free only when
// no entry spells it in any case; every "largest plus one" is checked and an overflow is invalid
// input rather than a wrap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/error.hpp"

namespace varnex {

class Package;

// The text with ASCII letters lower-cased; how part names are compared.
std::string ascii_lower(std::string_view text);

// The part names already in use: the entries of a package and the names given out since.
class TakenNames {
public:
    TakenNames() = default;
    explicit TakenNames(const Package& package);
    bool contains(std::string_view name) const { return names_.contains(ascii_lower(name)); }
    void insert(std::string_view name) { names_.insert(ascii_lower(name)); }
    // Free when neither the name nor its relationships part name is taken.
    bool is_free_with_relationships(std::string_view name) const;

private:
    std::unordered_set<std::string> names_;
};

// value + 1, or invalid input "{what} {value} has no successor" at the 64-bit maximum.
Result<std::uint64_t> checked_successor(std::uint64_t value, std::string_view what);

// "ppt/slides/slide{N}.xml": N is the largest slide number among `slide_parts` plus one (1 when
// none has one), moved on while that name or its relationships part name is taken.
Result<std::string> new_slide_part_name(const std::vector<std::string>& slide_parts, const TakenNames& taken);

// The first free name folder/stem{k}.ext for k = 1, 2, ... where `part_name` is
// folder/stem{digits}.ext; free as for is_free_with_relationships.
Result<std::string> next_free_numbered_part(const TakenNames& taken, std::string_view part_name);

// "rId{n}" with n one more than the largest numeric rId of the relationships part ("rId1" when
// there is none); invalid input when the largest is the 64-bit maximum.
Result<std::string> allocate_relationship_id(std::string_view relationships_xml);

// Content types with an Override for `part_name` (leading slash included) of `content_type`.
// An Override that already names the part, in any letter case, is kept and given that type
// instead of being joined by a second one. Xml text decode error "expected closing marker
// </Types>" when a new one is needed and the end tag is missing.
Result<std::string> declare_part_override(std::string_view content_types, std::string_view part_name,
                                          std::string_view content_type);

}  // namespace varnex
