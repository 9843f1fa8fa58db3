/*
 * Turns the optional results of slide lookup and archive reads into errors: an index past the last
 * slide or a missing entry becomes a not-found error, and found bytes are copied into a string.
 */
#include "package/edit_frame.hpp"

#include "package/slide_inventory.hpp"

namespace varnex {

Result<std::string> resolve_slide_part(Package& package, std::uint64_t slide_index) {
    VARNEX_TRY_ASSIGN(auto part, slide_part_at_index(package, slide_index));
    if (!part) return not_found("slide index", slide_index);
    return std::move(*part);
}

Result<std::string> read_part_text(Package& package, std::string_view part_name, std::string_view subject) {
    VARNEX_TRY_ASSIGN(auto bytes, read_archive_bytes(package, part_name));
    if (!bytes) return not_found_in_archive(subject, part_name);
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace varnex
