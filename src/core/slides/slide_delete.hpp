// Deleting slides together with every part that only they reached.
//
// Reachability is read from the relationships parts alone (never from the slides' XML): a part
// is removed when a deleted slide reaches it and no kept part does. Kept parts are the package
// root, the presentation, the surviving slides and every part that no deleted slide reaches
// (orphans included); the walk from them follows every relationship that is not External.
// Relationships of kept parts to removed parts are removed with the hyperlinks that used them,
// so the output has no relationship to a missing part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/error.hpp"
#include "base/models.hpp"
#include "package/package_io.hpp"
#include "slides/slide_list.hpp"

namespace varnex {

struct SlideDeleteSummary {
    PathText path;
    std::vector<std::string> deleted_slide_parts;       // sorted byte-wise
    std::vector<std::string> deleted_relationship_ids;  // sorted byte-wise (rId10 before rId2)
    std::uint64_t survivor_count = 0;
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        f("path", path);
        f("deleted_slide_parts", deleted_slide_parts);
        f("deleted_relationship_ids", deleted_relationship_ids);
        f("survivor_count", survivor_count);
        facts.fields(f);
    }
};

// Deletes the target slides; with `ordered_survivor_parts`, the survivors also take that order.
// Every kept entry is written anew (decompressed and compressed again), one at a time.
Result<SlideDeleteSummary> delete_slides(const std::string& input, const std::string& output,
                                         const std::vector<std::string>& target_slide_parts,
                                         const std::optional<std::vector<std::string>>& ordered_survivor_parts);
Result<SlideDeleteSummary> delete_slide(const std::string& input, const std::string& output,
                                        const std::string& target_slide_part);

// Drops the Relationship elements whose Id is in `ids`.
Result<std::string> rewrite_relationships_for_slide_deletion(std::string_view relationships_xml, const IdSet& ids);

// Drops the Override elements whose PartName, without its leading slash and compared without
// regard to ASCII case, is in `removed_lower_names` (lower-cased part names).
Result<std::string> rewrite_content_types_for_slide_deletion(
    std::string_view content_types, const std::unordered_set<std::string>& removed_lower_names);

// Drops the hlinkClick and hlinkHover elements whose relationship id is in `ids`.
Result<std::string> drop_hyperlinks_to_relationships(std::string_view xml, const IdSet& ids);

// The part a relationships part belongs to ("" for the package root "_rels/.rels"); absent for
// a name that is not in a `_rels` folder.
std::optional<std::string> relationships_source_part(std::string_view relationships_part_name);

}  // namespace varnex
