/*
 * Builds the inspection summaries of a presentation package. `visit_presentation_summary` opens
 * the package, lists the slide parts, checks every entry for a VBA project, reports those facts
 * once, and only then summarizes each slide in order through a callback. `summarize_slide_part`
 * reads a slide's relationships, its notes through the first notes relationship, relationship
 * subsets by type suffix, and one scan of the slide XML that the shape and table extractions
 * replay. `summarize_presentation` collects the slides into one record, while
 * `summarize_presentation_stream` writes the same fields as JSON as each slide arrives.
 */
#include "inspect/summary_package_extract.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "package/package_io.hpp"
#include "package/relationships.hpp"
#include "package/slide_inventory.hpp"
#include "inspect/summary_shape_extract.hpp"
#include "inspect/summary_text_extract.hpp"
#include "package/zip_archive.hpp"

namespace varnex {

namespace {

// A view over the bytes without copying them; it is valid only while the vector lives.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Opens every entry, as a reader of the whole package would, and reports whether one of them
// is a VBA project. An entry that cannot be opened is a Zip error.
Result<bool> package_has_vba(Package& package) {
    const zip::ArchiveReader& archive = package.archive();
    bool has_vba = false;
    // The loop never stops at the first VBA entry: every entry must still pass the readability and
    // locate checks, so an unreadable entry later in the archive fails the whole summary.
    for (std::size_t i = 0; i < archive.entry_count(); ++i) {
        VARNEX_TRY(archive.check_readable(i));
        VARNEX_TRY(archive.locate(i));
        if (part_kind(archive.entry(i).name) == PartKind::Vba) has_vba = true;
    }
    return has_vba;
}

// The records whose type ends with one of `suffixes`, in order (copies).
std::vector<RelationshipSummary> relationships_with_type_suffix(const std::vector<RelationshipSummary>& relationships,
                                                                std::initializer_list<std::string_view> suffixes) {
    std::vector<RelationshipSummary> selected;
    for (const auto& relationship : relationships) {
        // A relationship is copied once even when its type ends with several of the suffixes, e.g.
        // a type ending "/comments" is not also counted for "/comment" twice.
        const bool matches = std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view suffix) {
            return relationship.relationship_type.ends_with(suffix);
        });
        if (matches) selected.push_back(relationship);
    }
    return selected;
}

}  // namespace

Result<std::vector<std::string>> read_notes(Package& package, std::string_view slide_part,
                                            const std::vector<RelationshipSummary>& relationships) {
    // Only the first notes relationship counts, even when it leads nowhere.
    const auto notes = std::find_if(relationships.begin(), relationships.end(), [](const RelationshipSummary& r) {
        return r.relationship_type.ends_with("/notesSlide");
    });
    if (notes == relationships.end()) return std::vector<std::string>();
    // The target is resolved relative to the slide's own part, so a relative target such as
    // "../notesSlides/x.xml" is looked up beside the slide's folder.
    const std::string part = resolve_target(slide_part, notes->target);
    const auto index = package.find_entry(part);
    if (!index) return std::vector<std::string>();
    // A notes part that cannot be opened counts as none; one too large to hold is refused.
    const zip::ArchiveReader& archive = package.archive();
    // The size check runs only when the entry can be opened; an unreadable entry falls through to
    // the read below, whose Zip error is then treated as no notes.
    if (archive.check_readable(*index) && archive.locate(*index)) VARNEX_TRY(archive.check_holdable(*index));
    auto bytes = read_archive_bytes(package, part);
    if (!bytes) {
        if (bytes.error().kind == ErrorKind::Zip) return std::vector<std::string>();  // cannot be opened
        return tl::unexpected(std::move(bytes).error());
    }
    // A read that succeeds with no bytes is treated like an absent notes part.
    if (!*bytes) return std::vector<std::string>();
    // Declared in this scope so whatever `utf8_text` places in it lasts through the extraction
    // that reads the returned view.
    std::string storage;
    return extract_text_runs(utf8_text(as_text(**bytes), storage));
}

Result<SlideSummary> summarize_slide_part(Package& package, std::string_view slide_part) {
    // Both a missing entry and a read that yields no bytes give the same Zip error.
    if (!package.find_entry(slide_part)) return zip_error("specified file not found in archive");
    VARNEX_TRY_ASSIGN(const auto bytes, read_archive_bytes(package, slide_part));
    if (!bytes) return zip_error("specified file not found in archive");

    SlideSummary slide;
    slide.part = std::string(slide_part);
    // Relationships are read before the notes because the notes part is found through them.
    VARNEX_TRY_ASSIGN(slide.relationships, read_relationships(package, slide_part));
    VARNEX_TRY_ASSIGN(slide.notes, read_notes(package, slide_part, slide.relationships));
    const auto& all = slide.relationships;
    slide.image_relationships = relationships_with_type_suffix(all, {"/image"});
    slide.chart_relationships = relationships_with_type_suffix(all, {"/chart"});
    slide.comment_relationships = relationships_with_type_suffix(all, {"/comments", "/comment"});
    slide.media_relationships = relationships_with_type_suffix(all, {"/audio", "/media", "/video"});
    slide.ole_relationships = relationships_with_type_suffix(all, {"/oleObject", "/package"});

    std::string storage;
    const std::string_view xml = utf8_text(as_text(*bytes), storage);
    // Read once: the slide's text runs are gathered on that reading, and the scans of the
    // shapes, their groups and the tables replay it. The element tests ride on the text-run
    // scan; they see the same tags as has_element.
    TextRunsAndElements scan;
    // The element names are tested in the order given, so `present[0]` answers "transition" and
    // `present[1]` answers "timing".
    PartScans scans = scan_part_with_text_runs(xml, {"transition", "timing"}, scan);
    slide.shapes = extract_shapes(xml, &scans);
    slide.texts = std::move(scan.texts);
    slide.has_transition = scan.present[0];
    slide.has_timing = scan.present[1];
    slide.tables = extract_tables(xml, &scans);
    return slide;
}

// `on_facts` runs once, before any slide; a slide that fails stops the visit with its error, after
// earlier slides have already been passed to `on_slide`.
Status visit_presentation_summary(const std::string& path, const std::function<void(const PresentationFacts&)>& on_facts,
                                  const std::function<void(SlideSummary&&)>& on_slide) {
    VARNEX_TRY_ASSIGN(Package package, open_package(path));
    VARNEX_TRY_ASSIGN(const auto parts, slide_parts(package));
    PresentationFacts facts;
    facts.slide_count = parts.size();
    VARNEX_TRY_ASSIGN(facts.has_vba, package_has_vba(package));
    on_facts(facts);
    for (const auto& part : parts) {
        VARNEX_TRY_ASSIGN(auto slide, summarize_slide_part(package, part));
        on_slide(std::move(slide));
    }
    return {};
}

Result<PresentationSummary> summarize_presentation(const std::string& path) {
    PresentationSummary summary;
    summary.path.value = path;
    VARNEX_TRY(visit_presentation_summary(
        path,
        [&](const PresentationFacts& facts) {
            summary.slide_count = facts.slide_count;
            summary.has_vba = facts.has_vba;
            // The slide count is known before any slide arrives, so the vector is sized once.
            summary.slides.reserve(facts.slide_count);
        },
        [&](SlideSummary&& slide) { summary.slides.push_back(std::move(slide)); }));
    return summary;
}

Result<SlideSummary> summarize_slide_at_index(const std::string& path, std::uint64_t slide_index) {
    VARNEX_TRY_ASSIGN(Package package, open_package(path));
    VARNEX_TRY_ASSIGN(const auto part, slide_part_at_index(package, slide_index));
    if (!part) return not_found("slide index", slide_index);
    return summarize_slide_part(package, *part);
}

json::Stream summarize_presentation_stream(const std::string& path) {
    // The path is captured by value because the stream's writer runs after this call returns.
    return json::Stream{[path](json::Writer& writer) -> Result<json::WriteStatus> {
        json::WriteStatus status;
        bool has_vba = false;
        VARNEX_TRY(visit_presentation_summary(
            path,
            [&](const PresentationFacts& facts) {
                has_vba = facts.has_vba;
                // The object and its slides array are opened only once the facts are known, so the
                // path and count precede every slide in the output.
                writer.begin_object();
                writer.key("path");
                status = json::write_value(writer, PathText{path});
                writer.key("slide_count");
                writer.uint_value(facts.slide_count);
                writer.key("slides");
                writer.begin_array();
            },
            [&](SlideSummary&& slide) { (void)json::write_value(writer, slide); }));
        // `has_vba` is written after the slides array, matching the field order of
        // `PresentationSummary`.
        writer.end_array();
        writer.key("has_vba");
        writer.bool_value(has_vba);
        writer.end_object();
        return status;
    }};
}

}  // namespace varnex
