/*
 * Reads, builds and edits relationships parts (.rels) as XML text. Parsing walks reader events and
 * turns each Relationship tag's Id, Type, Target and TargetMode into a summary. Edits stream the
 * same events through a writer, handing only Relationship tags to a handler that replaces or drops
 * them, so every other event is copied as read. New relationships are spliced in before the last
 * </Relationships>, with ids numbered after the largest rIdN. Path helpers convert between targets
 * relative to a source part and package part names by splitting on '/'.
 */
#include "package/relationships.hpp"

#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "package/package_io.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

// add_relationship splices new elements in before the last occurrence of this text.
constexpr std::string_view kRelationshipsEnd = "</Relationships>";
constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// Matches by local name only, so any namespace prefix on Relationship is accepted.
bool is_relationship_tag(const xml::Event& event) {
    return event.is_start_like() && event.local_name() == "Relationship";
}

// Malformed escapes make the value empty rather than dropping the record.
std::string unescaped_or_empty(std::string_view raw) {
    auto value = xml::unescape_attribute_value(raw);
    return value ? std::move(*value) : std::string();
}

// Attributes are matched by local name; unknown ones are ignored, a missing one leaves its field
// empty, and a repeated one keeps its last value.
RelationshipSummary relationship_from_tag(const xml::Event& tag) {
    RelationshipSummary record;
    for (const auto& attribute : tag.attributes()) {
        const auto name = attribute.local_name();
        if (name == "Id") record.id = unescaped_or_empty(attribute.raw_value);
        else if (name == "Type") record.relationship_type = unescaped_or_empty(attribute.raw_value);
        else if (name == "Target") record.target = unescaped_or_empty(attribute.raw_value);
        else if (name == "TargetMode") record.target_mode = unescaped_or_empty(attribute.raw_value);
    }
    return record;
}


// Splits on every '/' and keeps empty segments: "ppt/slides/slide1.xml" gives ppt, slides,
// slide1.xml, "/a" gives an empty segment then a, and "" gives one empty segment. The result is
// never empty, which the pop_back calls below rely on.
std::vector<std::string_view> split_segments(std::string_view text) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    for (;;) {
        const auto slash = text.find('/', start);
        segments.push_back(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return segments;
        start = slash + 1;
    }
}

// Joins segments with '/' and so inverts split_segments.
std::string join_segments(const std::vector<std::string_view>& segments) {
    std::string joined;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) joined += '/';
        joined += segments[i];
    }
    return joined;
}


}  // namespace

// ppt/slides/slide1.xml maps to ppt/slides/_rels/slide1.xml.rels, and a name without '/' such as
// x.xml maps to _rels/x.xml.rels; an empty name gives _rels/.rels.
std::string relationship_part_name(std::string_view part_name) {
    const auto slash = part_name.rfind('/');
    if (slash == std::string_view::npos) return fmt::format("_rels/{}.rels", part_name);
    return fmt::format("{}/_rels/{}.rels", part_name.substr(0, slash), part_name.substr(slash + 1));
}

// A source part without a relationships part yields an empty list, and so does one that
// read_archive_text reports absent because it cannot be opened; invalid UTF-8 or a read failure
// propagates.
Result<std::vector<RelationshipSummary>> read_relationships(Package& package, std::string_view source_part) {
    VARNEX_TRY_ASSIGN(const auto text, read_archive_text(package, relationship_part_name(source_part)));
    if (!text) return std::vector<RelationshipSummary>{};
    return parse_relationships(*text);
}

// Stops at the end of input or at the first reader error, keeping the records found before it, so
// a malformed part yields a partial list rather than an error.
std::vector<RelationshipSummary> parse_relationships(std::string_view xml) {
    std::vector<RelationshipSummary> records;
    xml::Reader reader(xml);
    for (;;) {
        auto event = reader.next();
        if (!event || event->kind == xml::EventKind::Eof) break;
        if (is_relationship_tag(*event)) records.push_back(relationship_from_tag(*event));
    }
    return records;
}

// Exact string comparison of the type; the matching records are copied in their original order.
std::vector<RelationshipSummary> relationships_by_type(const std::vector<RelationshipSummary>& relationships,
                                                       std::string_view relationship_type) {
    std::vector<RelationshipSummary> selected;
    for (const auto& relationship : relationships)
        if (relationship.relationship_type == relationship_type) selected.push_back(relationship);
    return selected;
}

bool relationship_type_ends_with(const RelationshipSummary& relationship, std::string_view suffix) {
    return std::string_view(relationship.relationship_type).ends_with(suffix);
}

// Gives the last Id attribute's unescaped value (empty when its escapes are malformed), or nothing
// when the tag has no Id.
std::optional<std::string> relationship_id(const xml::Event& start_tag) {
    std::optional<std::string> id;
    for (const auto& attribute : start_tag.attributes())
        if (attribute.local_name() == "Id") id = unescaped_or_empty(attribute.raw_value);
    return id;
}

// Only ids of the form rId followed by a decimal count: with rId2, rId7 and image5 the result is
// rId8, and with none it is rId1. Ids need not be contiguous; gaps are not reused.
std::string next_relationship_id(std::string_view xml) {
    const auto relationships = parse_relationships(xml);
    std::optional<std::uint64_t> largest;
    for (const auto& relationship : relationships) {
        const std::string_view id = relationship.id;
        if (id.size() <= 3 || !id.starts_with("rId")) continue;
        if (const auto number = xml::parse_u64_decimal(id.substr(3)); number && (!largest || *number > *largest))
            largest = number;
    }
    if (!largest) return "rId1";
    if (*largest < std::numeric_limits<std::uint64_t>::max()) return fmt::format("rId{}", *largest + 1);
    // One more than the largest id does not fit: take the first free id instead of wrapping
    // around to an id that may be taken.
    std::unordered_set<std::string_view> taken;
    // taken holds views into relationships, which outlives the loop; the loop ends because only
    // finitely many ids are taken.
    for (const auto& relationship : relationships) taken.insert(relationship.id);
    for (std::uint64_t n = 1;; ++n) {
        auto candidate = fmt::format("rId{}", n);
        if (!taken.contains(candidate)) return candidate;
    }
}

Result<std::string> relationship_element(std::string_view id, std::string_view type, std::string_view target) {
    // The 64 extra bytes are a capacity hint for the tag and attribute names around the three
    // values.
    xml::Writer writer(64 + id.size() + type.size() + target.size());
    writer.element("Relationship").attr("Id", id).attr("Type", type).attr("Target", target).empty();
    return writer.finish();
}

// Inserts the element text just before the last </Relationships>; a part whose root is
// self-closing has no such text and is refused as invalid input.
Result<std::string> add_relationship(std::string_view xml, std::string_view id, std::string_view type,
                                     std::string_view target) {
    VARNEX_TRY_ASSIGN(const std::string element, relationship_element(id, type, target));
    auto added = xml::spliced_before_last(xml, kRelationshipsEnd, element);
    if (!added) return invalid_input("relationships part is missing </Relationships>");
    return std::move(*added);
}

namespace {

// Streams a relationships part, handing every Relationship tag to `on_relationship(event,
// reader, writer)`, which writes what replaces it and says whether it did; every other event
// is copied as read.
template <class OnRelationship>
Result<std::string> rewrite_relationship_tags(std::string_view xml, OnRelationship&& on_relationship) {
    xml::Reader reader(xml);
    xml::Writer writer(xml.size());
    for (;;) {
        // Unlike parse_relationships, a reader error here fails the whole rewrite, so a malformed
        // part is never returned half-rewritten.
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (is_relationship_tag(event)) {
            VARNEX_TRY_ASSIGN(const bool handled, on_relationship(event, reader, writer));
            // When the handler declines, the original tag is written unchanged by the line below.
            if (handled) continue;
        }
        writer.write(event);
    }
    return writer.finish();
}

}  // namespace

// Ids are compared after unescaping; a tag without an Id is kept. For a Start tag the content up
// to its end tag is skipped too, so nothing of the removed element survives. removed counts
// matched tags, including repeats of one id.
Result<RelationshipRemoval> remove_relationships_by_id(std::string_view xml,
                                                       const std::set<std::string, std::less<>>& ids) {
    RelationshipRemoval removal;
    VARNEX_TRY_ASSIGN(removal.xml, rewrite_relationship_tags(xml, [&](const xml::Event& event, xml::Reader& reader,
                                                                       xml::Writer&) -> Result<bool> {
        const auto id = relationship_id(event);
        if (!id || !ids.contains(*id)) return false;
        ++removal.removed;
        if (event.kind == xml::EventKind::Start)
            VARNEX_TRY(xml::skip_current_element(reader, end_of_input_while("removing relationship")));
        return true;
    }));
    return removal;
}

Result<std::string> rewrite_relationship_targets(std::string_view xml,
                                                 const std::map<std::string, std::string, std::less<>>& targets) {
    return rewrite_relationship_tags(xml, [&](const xml::Event& event, xml::Reader&,
                                              xml::Writer& writer) -> Result<bool> {
        // The unescaped Target is looked up exactly as written, not resolved against any source
        // part; a match writes the tag with Target set to the mapped value.
        const auto mapped = targets.find(relationship_from_tag(event).target);
        if (mapped == targets.end()) return false;
        writer.write_tag(xml::rewrite_event_attributes(event, {{"Target", mapped->second}}));
        return true;
    });
}

std::string resolve_target(std::string_view source_part, std::string_view target) {
    if (target.starts_with('/')) return std::string(target.substr(1));
    auto segments = split_segments(source_part);
    segments.pop_back();
    for (const auto segment : split_segments(target)) {
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    return join_segments(segments);
}

// Inverse of resolve_target: from ppt/slides/slide1.xml to ppt/media/image1.png gives
// ../media/image1.png. A source at the top level returns the destination unchanged. Only the
// destination's directories are compared, so its file name never counts as shared.
std::string make_relative_target(std::string_view source_part, std::string_view destination_part) {
    auto source = split_segments(source_part);
    source.pop_back();
    if (source.empty()) return std::string(destination_part);
    const auto destination = split_segments(destination_part);
    const std::size_t destination_dirs = destination.size() - 1;
    std::size_t shared = 0;
    while (shared < source.size() && shared < destination_dirs && source[shared] == destination[shared]) ++shared;
    std::vector<std::string_view> segments(source.size() - shared, "..");
    segments.insert(segments.end(), destination.begin() + static_cast<std::ptrdiff_t>(shared), destination.end());
    return join_segments(segments);
}

// A relationships part with the declaration and an empty root, ready for add_relationship.
std::string empty_relationships_xml() {
    return fmt::format("{}\n<Relationships xmlns=\"{}\"></Relationships>\n", kXmlDeclaration, kRelationshipsNamespace);
}

// Builds a whole relationships part holding one slide layout relationship with id rId1, in the
// same shape as empty_relationships_xml.
Result<std::string> slide_layout_rels_xml(std::string_view layout_target) {
    VARNEX_TRY_ASSIGN(const std::string element,
                      relationship_element("rId1", kSlideLayoutRelationshipType, layout_target));
    return fmt::format("{}\n<Relationships xmlns=\"{}\">{}</Relationships>\n", kXmlDeclaration, kRelationshipsNamespace,
                       element);
}

}  // namespace varnex
