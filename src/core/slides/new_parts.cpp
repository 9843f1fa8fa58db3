/*
 * Hands out the names, relationship ids and content-type overrides that new slide parts need.
 * TakenNames stores every name lower-cased, so a lookup finds a name whatever its letter case. The
 * name generators test each candidate against the name and its relationships part name, and step
 * forward through checked_successor, so their loops end either with a free name or with an error
 * at the 64-bit maximum. declare_part_override streams the content types XML from a reader to a
 * writer, so it changes at most one existing Override and otherwise only appends.
 */
#include "slides/new_parts.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "package/content_types.hpp"
#include "package/package_io.hpp"
#include "package/relationships.hpp"
#include "package/slide_inventory.hpp"
#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

TakenNames::TakenNames(const Package& package) {
    // Names that differ only in case collapse into one set member, so the set can end up smaller
    // than the entry count.
    names_.reserve(package.entry_count());
    for (std::size_t i = 0; i < package.entry_count(); ++i) insert(package.entry_name(i));
}

bool TakenNames::is_free_with_relationships(std::string_view name) const {
    return !contains(name) && !contains(relationship_part_name(name));
}

Result<std::uint64_t> checked_successor(std::uint64_t value, std::string_view what) {
    if (value == std::numeric_limits<std::uint64_t>::max())
        return invalid_input(fmt::format("{} {} has no successor", what, value));
    return value + 1;
}

Result<std::string> new_slide_part_name(const std::vector<std::string>& slide_parts, const TakenNames& taken) {
    // Starting from 0 makes the first candidate slide1.xml when no part yields a slide number;
    // with slides 1, 2 and 5 the first candidate is slide6.xml.
    std::uint64_t largest = 0;
    for (const auto& part : slide_parts)
        if (const auto number = slide_number(part)) largest = std::max(largest, *number);
    VARNEX_TRY_ASSIGN(std::uint64_t number, checked_successor(largest, "slide number"));
    for (;;) {
        auto name = fmt::format("ppt/slides/slide{}.xml", number);
        if (taken.is_free_with_relationships(name)) return name;
        // A taken candidate, such as a leftover relationships part for slide6.xml, moves the
        // search on to slide7.xml.
        VARNEX_TRY_ASSIGN(number, checked_successor(number, "slide number"));
    }
}

// For "ppt/embeddings/oleObject1.bin" the folder is "ppt/embeddings/", the stem "oleObject" and
// the extension ".bin". Candidates are then oleObject1.bin, oleObject2.bin, and so on.
Result<std::string> next_free_numbered_part(const TakenNames& taken, std::string_view part_name) {
    const auto slash = part_name.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : part_name.substr(0, slash + 1);
    const std::string_view file = part_name.substr(folder.size());
    const auto dot = file.rfind('.');
    // The dot is searched only in the file name, so a dot in a folder never becomes the extension;
    // without a dot the extension is empty.
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
    std::string_view stem = file.substr(0, file.size() - extension.size());
    while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
    for (std::uint64_t k = 1;; ) {
        auto name = fmt::format("{}{}{}{}", folder, stem, k, extension);
        if (taken.is_free_with_relationships(name)) return name;
        VARNEX_TRY_ASSIGN(k, checked_successor(k, "part number"));
    }
}

Result<std::string> allocate_relationship_id(std::string_view relationships_xml) {
    std::optional<std::uint64_t> largest;
    for (const auto& relationship : parse_relationships(relationships_xml)) {
        const std::string_view id = relationship.id;
        // Ids not of the form rId followed by more characters are skipped; a bare "rId" fails the
        // size check.
        if (id.size() <= 3 || !id.starts_with("rId")) continue;
        // Ids whose tail is not a decimal number are skipped, so rId2, rId7 and rIdX give rId8.
        if (const auto number = xml::parse_u64_decimal(id.substr(3)); number && (!largest || *number > *largest))
            largest = number;
    }
    // Relationships whose ids are all non-numeric still give rId1.
    if (!largest) return std::string("rId1");
    VARNEX_TRY_ASSIGN(const std::uint64_t next, checked_successor(*largest, "relationship id number"));
    return fmt::format("rId{}", next);
}

Result<std::string> declare_part_override(std::string_view content_types, std::string_view part_name,
                                          std::string_view content_type) {
    const std::string wanted = ascii_lower(part_name);
    xml::Reader reader(content_types);
    xml::Writer writer(content_types.size() + 128);
    bool found = false;
    for (;;) {
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        // Once one Override has matched, later Overrides for the same part are copied unchanged.
        if (!found && event.is_start_like() && event.local_name() == "Override") {
            std::optional<std::string> name, type;
            for (const auto& attribute : event.attributes()) {
                if (attribute.local_name() == "PartName") name = xml::unescape_attribute_value(attribute.raw_value);
                else if (attribute.local_name() == "ContentType")
                    type = xml::unescape_attribute_value(attribute.raw_value);
            }
            if (name && ascii_lower(*name) == wanted) {
                found = true;
                // A missing ContentType attribute leaves `type` empty, which compares unequal, so
                // the attribute is written.
                if (type != content_type) {
                    writer.write_tag(xml::rewrite_event_attributes(event, {{"ContentType", content_type}}));
                    // Skips the copy below, so the rewritten tag stands in place of the original
                    // one.
                    continue;
                }
            }
        }
        writer.write(event);
    }
    VARNEX_TRY_ASSIGN(std::string rewritten, writer.finish());
    if (found) return rewritten;
    // A matching Override of the right type leaves the text as it was read, and nothing is
    // appended.
    return append_content_type_override(rewritten, part_name, content_type);
}

}  // namespace varnex
