/*
 * Finds the largest shape id on a slide by scanning its raw text for p:cNvPr tags, and hands out
 * the next run of ids above it within kMaxShapeId. A quote-aware search for the end of each tag
 * keeps attribute values whole before they are split into attributes.
 */
#include "shapes/shape_tree.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The offset of the `>` that ends the tag starting at `lt`, skipping quoted values.
std::size_t tag_end(std::string_view text, std::size_t lt) {
    char quote = 0;
    for (std::size_t i = lt + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::uint64_t largest_shape_id(std::string_view slide_xml) {
    constexpr std::string_view kTag = "<p:cNvPr";
    std::uint64_t largest = 0;
    for (std::size_t at = slide_xml.find(kTag); at != npos; at = slide_xml.find(kTag, at + 1)) {
        const std::size_t after = at + kTag.size();
        // Skips matches where the element name goes on past "<p:cNvPr".
        if (after >= slide_xml.size() || !(is_space(slide_xml[after]) || slide_xml[after] == '/' ||
                                           slide_xml[after] == '>'))
            continue;  // another element whose name starts the same way
        const std::size_t end = tag_end(slide_xml, at);
        // An unclosed tag ends the scan; ids already found still count.
        if (end == npos) break;
        std::string_view attributes = slide_xml.substr(after, end - after);
        if (attributes.ends_with('/')) attributes.remove_suffix(1);
        for (const auto& attribute : xml::AttributeRange{attributes}) {
            if (attribute.name != "id") continue;
            // Values that do not parse as decimal numbers are ignored.
            if (const auto id = xml::parse_u64_decimal(attribute.raw_value)) largest = std::max(largest, *id);
        }
        // The next search starts after this tag's '>'.
        at = end;
    }
    return largest;
}

Result<std::uint64_t> allocate_shape_ids(std::string_view slide_xml, std::uint64_t count) {
    const std::uint64_t largest = largest_shape_id(slide_xml);
    // Example: largest 10 with count 3 returns 11, for ids 11 to 13. If largest is kMaxShapeId -
    // 2, count 2 fits, ending exactly at kMaxShapeId, but count 3 is refused. Subtracting from
    // kMaxShapeId avoids adding to largest.
    if (largest >= kMaxShapeId || kMaxShapeId - largest < count)
        return invalid_input(fmt::format("no shape id is left above {} (shape ids end at {})", largest, kMaxShapeId));
    return largest + 1;
}

}  // namespace varnex
