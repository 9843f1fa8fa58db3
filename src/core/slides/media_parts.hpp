// What every addition that stores a part of its own (picture, movie, embedded object) shares:
// the files read for embedding, the new part names, the slide's relationships and the content
// types, edited together and written with the slide.
//
// Names are free without regard to ASCII case (`Image1.png` takes image1.png). An extension
// whose Default declares another content type gives the new part an Override of its own. A
// relationships part that exists but cannot be read is an error, never taken for an absent one
// (which would drop the slide's other relationships).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "package/package_io.hpp"
#include "slides/new_parts.hpp"

namespace varnex {

inline constexpr std::string_view kOfficeRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The bytes of a file stored as a part: a regular file under the part ceiling, so also under
// the 4 GiB an entry written without ZIP64 can hold.
Result<std::string> read_file_to_embed(const std::string& path);

// The text of an entry; absent when there is no such entry. Zip error when it exists but
// cannot be opened (encrypted, unknown method).
Result<std::optional<std::string>> read_existing_part_text(Package& package, std::string_view name);

// Content types with the new part `part_name` (no leading slash) covered as `content_type`: a
// Default for the extension when none declares it in any letter case, nothing when one declares
// this type, an Override for the part when it declares another. An Override that already names
// the part (left behind by a part since removed) is given the type. New elements go before the
// root's end tag as the events find it; invalid input "[Content_Types].xml is missing </Types>".
Result<std::string> declare_content_type(std::string_view content_types, std::string_view part_name,
                                         std::string_view extension, std::string_view content_type);
// The same with an Override for the part whatever the Defaults say.
Result<std::string> declare_part_content_type(std::string_view content_types, std::string_view part_name,
                                              std::string_view content_type);

// The relationships with a Relationship element (values escaped) before the root's end tag as the
// events find it; invalid input "relationships part is missing </Relationships>".
Result<std::string> add_relationship_element(std::string_view relationships_xml, std::string_view id,
                                             std::string_view type, std::string_view target);

// The slide root with xmlns:r declared when its start tag lacks the declaration.
Result<std::string> with_relationships_prefix(std::string slide_xml);

// The parts a slide addition writes besides the slide.
class SlidePartsEdit {
public:
    // Reads the slide's relationships (or starts an empty part) and [Content_Types].xml
    // (invalid input "[Content_Types].xml was not found").
    static Result<SlidePartsEdit> begin(Package& package, std::string_view slide_part);

    // The first free name folder/stem{N}.ext for `first_name` = folder/stem1.ext, now taken.
    Result<std::string> new_part_name(std::string_view first_name);
    // A new relationship of the slide, before the root's end tag as the events find it; returns
    // its id.
    Result<std::string> add_relationship(std::string_view type, std::string_view target);
    // The slide's relationships as they stand.
    const std::string& relationships_xml() const { return rels_xml_; }
    Status declare(std::string_view part_name, std::string_view extension, std::string_view content_type);
    Status declare_override(std::string_view part_name, std::string_view content_type);
    // A new part, written after the copied entries in the order added.
    void add_part(std::string name, std::string bytes) { parts_.emplace_back(std::move(name), std::move(bytes)); }

    // The slide, its relationships, the content types and the new parts into `edits`.
    Status finish(PackageEdits& edits, std::string_view slide_part, std::string slide_xml) &&;

private:
    SlidePartsEdit(TakenNames taken) : taken_(std::move(taken)) {}
    TakenNames taken_;
    std::string rels_part_;
    std::string rels_xml_;
    bool rels_new_ = false;
    std::string content_types_;
    std::vector<std::pair<std::string, std::string>> parts_;
};

// A 1x1 grey PNG: the icon of an embedded object and the poster of a movie when none is given.
std::string_view builtin_png();
inline constexpr std::string_view kBuiltinPngExtension = "png";
inline constexpr std::string_view kBuiltinPngContentType = "image/png";

// "../{folder}/{file}" for a part in ppt/{folder}/, as a slide names it.
std::string slide_relative_target(std::string_view part_name);

}  // namespace varnex
