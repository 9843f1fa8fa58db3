/*
 * Finds the slide and slide-layout parts of a package by the shape of their entry names, puts the
 * slides in presentation order, and edits the slide list of the presentation part as text.
 * slide_parts gathers the matching entry names and sorts them naturally. It then replaces that
 * order with the one given by the presentation's sldId r:id values, resolved through the
 * presentation's relationships, but only when that list is a permutation of the found parts.
 * Natural sorting splits a name into alternating text and digit runs and compares them as
 * variants. next_slide_id and append_slide_id take and return whole presentation XML strings and
 * keep no state between calls.
 */
#include "package/slide_inventory.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "package/package_io.hpp"
#include "package/relationships.hpp"
#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

// Slide targets in the presentation relationships are resolved relative to this part, and its text
// supplies the sldId list.
constexpr std::string_view kPresentationPart = "ppt/presentation.xml";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The digits between `prefix` and ".xml", when the whole name has that shape.
std::optional<std::string_view> numbered_part_digits(std::string_view name, std::string_view prefix) {
    constexpr std::string_view suffix = ".xml";
    // `<=` insists on at least one digit: "ppt/slides/slide.xml" is 20 bytes, exactly prefix plus
    // suffix, and is refused. For "ppt/slides/slide12.xml" (22 bytes) the digits are "12".
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (!std::ranges::all_of(digits, is_ascii_digit)) return std::nullopt;
    return digits;
}

constexpr std::string_view kSlidePrefix = "ppt/slides/slide";
constexpr std::string_view kSlideLayoutPrefix = "ppt/slideLayouts/slideLayout";

// A run of ASCII digits as a number; absent when it does not fit in 64 bits.
std::optional<std::uint64_t> digits_value(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Stops before value * 10 + digit can pass the maximum. For example, value
        // 1844674407370955161 with digit 5 gives (max - 5) / 10 = 1844674407370955161, which is
        // not greater, so the result is the maximum itself. With digit 6 the bound drops to ...160
        // and the run is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Each entry name that `keep` accepts is copied out and then sorted naturally, so "slide10.xml"
// follows "slide2.xml" rather than "slide1.xml".
std::vector<std::string> entry_names_where(Package& package, bool (*keep)(std::string_view)) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < package.entry_count(); ++i)
        if (keep(package.entry_name(i))) names.push_back(package.entry_name(i));
    sort_natural(names);
    return names;
}

// The slide list order, when it names exactly the slides found in the package, each once.
std::optional<std::vector<std::string>> listed_order(const std::vector<std::string>& ids,
                                                     const std::vector<RelationshipSummary>& relationships,
                                                     const std::vector<std::string>& found) {
    // Keyed by view into the relationship ids, which outlive the map. emplace keeps the first
    // slide when an id repeats.
    std::map<std::string_view, std::string> slide_by_id;
    for (const auto& relationship : relationships)
        if (relationship_type_ends_with(relationship, "/slide"))
            slide_by_id.emplace(relationship.id, resolve_target(kPresentationPart, relationship.target));
    std::vector<std::string> order;
    // An r:id with no slide relationship (including the empty ids of unreadable values) is
    // skipped, which leaves `order` shorter than `found` and so falls back below.
    for (const auto& id : ids)
        if (const auto slide = slide_by_id.find(id); slide != slide_by_id.end()) order.push_back(slide->second);
    // Equal sizes, together with every name being in `found` and none seen twice, make `order` a
    // permutation of `found`. Example: ids naming slide1, slide1 against found {slide1, slide2}
    // pass the size test but fail on the repeat.
    if (order.size() != found.size()) return std::nullopt;
    const std::set<std::string_view> found_set(found.begin(), found.end());
    std::set<std::string_view> seen;
    for (const auto& name : order)
        if (!found_set.contains(name) || !seen.insert(name).second) return std::nullopt;
    return order;
}

// Where a new slide list goes when the presentation has none: after the master lists that
// precede it in the schema, else before the elements that follow it.
std::optional<std::size_t> new_slide_list_position(std::string_view xml) {
    // The lists are tried from the one nearest the slide list backwards, each by its last
    // occurrence, so the new list lands after every master list present.
    for (const std::string_view end_tag : {"</p:handoutMasterIdLst>", "</p:notesMasterIdLst>", "</p:sldMasterIdLst>"})
        if (const auto at = xml.rfind(end_tag); at != std::string_view::npos) return at + end_tag.size();
    // Start-tag markers are matched without '>' so that attributes may follow. Insertion goes
    // before the marker, and the closing presentation tag is the last resort.
    for (const std::string_view marker : {"<p:sldSz", "<p:notesSz", "<p:defaultTextStyle", "</p:presentation>"})
        if (const auto at = xml.rfind(marker); at != std::string_view::npos) return at;
    return std::nullopt;
}

// Replaces `removed` bytes at `at` with `insertion`; at + removed must not exceed text.size(). The
// reserve is the exact final size.
std::string splice(std::string_view text, std::size_t at, std::size_t removed, std::string_view insertion) {
    std::string result;
    result.reserve(text.size() - removed + insertion.size());
    result.append(text.substr(0, at));
    result.append(insertion);
    result.append(text.substr(at + removed));
    return result;
}

}  // namespace

// Example: "slide12.xml" gives {"slide", 12, ".xml"}; an empty name gives an empty key. Leading
// zeros vanish, so "slide02" and "slide2" get equal keys.
std::vector<NaturalChunk> natural_key(std::string_view name) {
    std::vector<NaturalChunk> key;
    std::size_t start = 0;
    while (start < name.size()) {
        const bool digits = is_ascii_digit(name[start]);
        std::size_t end = start;
        while (end < name.size() && is_ascii_digit(name[end]) == digits) ++end;
        const auto run = name.substr(start, end - start);
        if (digits) key.emplace_back(digits_value(run).value_or(0));
        else key.emplace_back(std::string(run));
        start = end;
    }
    return key;
}

std::strong_ordering compare_natural_keys(const std::vector<NaturalChunk>& a, const std::vector<NaturalChunk>& b) {
    // Variants order by alternative first, so text sorts before a number at the same position.
    return a <=> b;
}

// Builds both keys on each call; sort_natural keys every name once instead.
bool natural_less(std::string_view a, std::string_view b) {
    return compare_natural_keys(natural_key(a), natural_key(b)) < 0;
}

void sort_natural(std::vector<std::string>& names) {
    // Names are moved into the pairs and back, so each key is computed once. The stable sort keeps
    // names with equal keys (such as "a01" and "a1") in their input order.
    std::vector<std::pair<std::vector<NaturalChunk>, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& name : names) keyed.emplace_back(natural_key(name), std::move(name));
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) { return compare_natural_keys(a.first, b.first) < 0; });
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

bool is_slide_part(std::string_view part_name) { return numbered_part_digits(part_name, kSlidePrefix).has_value(); }

bool is_slide_layout_part(std::string_view part_name) {
    return numbered_part_digits(part_name, kSlideLayoutPrefix).has_value();
}

// Example: "ppt/slides/slide007.xml" gives 7. A slide part whose digits pass 64 bits is still a
// slide part but has no number.
std::optional<std::uint64_t> slide_number(std::string_view part_name) {
    const auto digits = numbered_part_digits(part_name, kSlidePrefix);
    if (!digits) return std::nullopt;
    return digits_value(*digits);
}

Result<std::vector<std::string>> slide_parts(Package& package) {
    auto found = entry_names_where(package, is_slide_part);
    // When the presentation part yields no text, the natural order of the found slides stands.
    VARNEX_TRY_ASSIGN(const auto presentation, read_archive_text(package, kPresentationPart));
    if (!presentation) return found;
    // Malformed presentation markup is an error here, not a reason to fall back to natural order.
    VARNEX_TRY_ASSIGN(const auto ids, slide_relationship_ids_in_presentation(*presentation));
    VARNEX_TRY_ASSIGN(const auto relationships, read_relationships(package, kPresentationPart));
    // A slide list that disagrees with the package contents falls back to natural order rather
    // than failing.
    if (auto order = listed_order(ids, relationships, found)) return std::move(*order);
    return found;
}

Result<std::optional<std::string>> slide_part_at_index(Package& package, std::uint64_t index) {
    VARNEX_TRY_ASSIGN(auto slides, slide_parts(package));
    // An index equal to the slide count or above is absent, not an error.
    if (index >= slides.size()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(slides[index]));
}

Result<std::string> slide_layout_target_at_index(Package& package, std::uint64_t index) {
    // The index counts layouts in natural order, and the target is relative to a part in
    // ppt/slides. Index 0 over slideLayout1 and slideLayout2 gives
    // "../slideLayouts/slideLayout1.xml". The name always holds a '/', since it starts with the
    // layout prefix.
    const auto layouts = entry_names_where(package, is_slide_layout_part);
    if (index >= layouts.size())
        return not_found_in_package("slide layout index", index);
    const std::string_view layout = layouts[index];
    return fmt::format("../slideLayouts/{}", layout.substr(layout.rfind('/') + 1));
}

Result<std::vector<std::string>> slide_relationship_ids_in_presentation(std::string_view presentation_xml) {
    std::vector<std::string> ids;
    xml::Reader reader(presentation_xml);
    for (;;) {
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) return ids;
        // Both start and self-closing sldId tags count, whatever their prefix.
        if (!event.is_start_like() || event.local_name() != "sldId") continue;
        // Section lists repeat sldId without r:id; those name no relationship.
        for (const auto& attribute : event.attributes()) {
            if (attribute.name != "r:id") continue;
            auto value = xml::unescape_attribute_value(attribute.raw_value);
            // A value that cannot be unescaped is kept as an empty id, which names no relationship
            // in listed_order.
            ids.push_back(value ? std::move(*value) : std::string());
            break;
        }
    }
}

// Example: sldId ids 256 and 300 give 301, and no ids give 256. Ids below 256 are recorded but
// never lower the result.
std::uint64_t next_slide_id(std::string_view presentation_xml) {
    constexpr std::uint64_t kFirstSlideId = 256;
    std::uint64_t largest = kFirstSlideId - 1;
    std::set<std::uint64_t> taken;
    xml::Reader reader(presentation_xml);
    for (;;) {
        const auto event = reader.next();
        // A read error ends the scan quietly and keeps the ids seen before it, so this function
        // cannot fail.
        if (!event || event->kind == xml::EventKind::Eof) break;
        if (!event->is_start_like() || event->local_name() != "sldId") continue;
        // r:id shares the local name; its "rId.." value does not parse and is passed over.
        for (const auto& attribute : event->attributes()) {
            if (attribute.local_name() != "id") continue;
            if (const auto id = xml::parse_u64_decimal(attribute.raw_value)) {
                largest = std::max(largest, *id);
                taken.insert(*id);
            }
        }
    }
    // Only when the largest id is the 64-bit maximum does the search below run. For example, taken
    // {256, 257, max} gives 258.
    if (largest < std::numeric_limits<std::uint64_t>::max()) return largest + 1;
    // No id above the largest: take the first free one rather than wrapping around to 0.
    std::uint64_t id = kFirstSlideId;
    // `taken` is ordered, so walking it from 256 while each value equals the candidate finds the
    // first gap.
    for (auto it = taken.lower_bound(id); it != taken.end() && *it == id; ++it) ++id;
    return id;
}

Result<std::string> append_slide_id(std::string_view presentation_xml, std::uint64_t slide_id,
                                    std::string_view relationship_id) {
    xml::Writer writer;
    writer.element("p:sldId").attr("id", slide_id).attr("r:id", relationship_id).empty();
    VARNEX_TRY_ASSIGN(const std::string element, writer.finish());
    // An existing list gets the element just before its last closing tag, after all current
    // entries.
    if (const auto end = presentation_xml.rfind("</p:sldIdLst>"); end != std::string_view::npos)
        return splice(presentation_xml, end, 0, element);
    const auto list = fmt::format("<p:sldIdLst>{}</p:sldIdLst>", element);
    // An empty list written as one self-closing tag becomes the new list, so that the
    // presentation never holds two.
    if (const auto start = xml::find_tag_start(presentation_xml, 0, "p:sldIdLst")) {
        const auto close = presentation_xml.find('>', *start);
        // `close` is past `*start`, so close - 1 stays inside the tag; a '/' there marks a
        // self-closing list.
        if (close != std::string_view::npos && presentation_xml[close - 1] == '/')
            return splice(presentation_xml, *start, close + 1 - *start, list);
    }
    const auto at = new_slide_list_position(presentation_xml);
    // No closing slide list, self-closing list or insertion point was found, so the presentation
    // cannot take a new list.
    if (!at) return missing_closing_marker("</p:presentation>");
    return splice(presentation_xml, *at, 0, list);
}

}  // namespace varnex
