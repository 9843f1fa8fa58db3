/*
 * Duplicates a slide by appending a new slide to the presentation with the source slide's bytes,
 * and gives the copy its own copies of the parts that belong to one slide while layouts, media and
 * external targets stay shared. duplicate_slide checks first that the source is in the slide list,
 * that it has a layout relationship and that every one of its relationships has a copy policy.
 * Only then are names reserved in TakenNames and the new slide appended. SlideCopier then copies
 * parts, writes their content-type declarations into the shared content types text and collects
 * the new entries. Last, the new slide's relationship targets are pointed at the copies and
 * everything is handed to the edit frame as added parts.
 */
#include "slides/slide_duplicate.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "package/content_types.hpp"
#include "package/edit_frame.hpp"
#include "package/relationships.hpp"
#include "package/slide_inventory.hpp"

namespace varnex {
namespace {

// Carry and Share leave the relationship untouched. Chart and Notes copy the target with special
// handling of the copy's own relationships. Object and Comment copy it and allow its relationships
// only to share.
enum class CopyPolicy { Carry, Share, Chart, Object, Notes, Comment };

struct PolicyRule {
    std::string_view type_suffix;
    CopyPolicy policy;
};
// Matched by the end of the relationship type; a type that matches no entry and is not External
// makes the duplicate fail.
constexpr PolicyRule kSlidePolicies[] = {
    {"/slideLayout", CopyPolicy::Share}, {"/image", CopyPolicy::Share},      {"/audio", CopyPolicy::Share},
    {"/video", CopyPolicy::Share},       {"/media", CopyPolicy::Share},      {"/chart", CopyPolicy::Chart},
    {"/oleObject", CopyPolicy::Object},  {"/package", CopyPolicy::Object},   {"/notesSlide", CopyPolicy::Notes},
    {"/comments", CopyPolicy::Comment},  {"/comment", CopyPolicy::Comment},
};

// The comparison ignores ASCII case; a relationship without a target mode counts as internal.
bool is_external(const RelationshipSummary& relationship) {
    return relationship.target_mode && ascii_lower(*relationship.target_mode) == "external";
}

// Media are the only internal targets a copied sub-part may keep pointing at unchanged.
bool is_media(const RelationshipSummary& relationship) {
    for (const std::string_view suffix : {"/image", "/audio", "/video", "/media"})
        if (relationship_type_ends_with(relationship, suffix)) return true;
    return false;
}

tl::unexpected<VarnexError> no_copy_policy(const RelationshipSummary& relationship) {
    return invalid_input(fmt::format("cannot duplicate slide relationship type {} without an explicit copy policy",
                                     relationship.relationship_type));
}

// External is checked before the table, so an External "/oleObject" relationship becomes Carry and
// nothing is copied for it, although its type suffix alone would ask for Object.
Result<CopyPolicy> slide_copy_policy(const RelationshipSummary& relationship) {
    if (is_external(relationship)) return CopyPolicy::Carry;
    for (const auto& rule : kSlidePolicies)
        if (relationship_type_ends_with(relationship, rule.type_suffix)) return rule.policy;
    return no_copy_policy(relationship);
}

// The content type a copy gets when its source has no override of its own.
std::optional<std::string_view> standard_content_type(const RelationshipSummary& relationship) {
    struct Standard {
        std::string_view type_suffix;
        std::string_view content_type;
    };
    // The "/chartColorStyle" and "/chartStyle" entries serve the sub-parts a chart names, which
    // copy_part also declares.
    static constexpr Standard kStandard[] = {
        {"/chart", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"},
        {"/notesSlide", "application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml"},
        {"/comments", "application/vnd.openxmlformats-officedocument.presentationml.comments+xml"},
        {"/comment", "application/vnd.openxmlformats-officedocument.presentationml.comments+xml"},
        {"/chartColorStyle", "application/vnd.ms-office.chartcolorstyle+xml"},
        {"/chartStyle", "application/vnd.ms-office.chartstyle+xml"},
    };
    for (const auto& standard : kStandard)
        if (relationship_type_ends_with(relationship, standard.type_suffix)) return standard.content_type;
    return std::nullopt;
}

// Only the noun of the "not found" error; Carry and Share are skipped before any copy, so they
// never reach this.
std::string_view missing_subject(CopyPolicy policy) {
    switch (policy) {
        case CopyPolicy::Chart: return "chart part";
        case CopyPolicy::Object: return "OLE part";
        case CopyPolicy::Notes: return "notes slide part";
        case CopyPolicy::Comment: return "comment part";
        default: return "part";
    }
}

// The added entries are held as strings, so the bytes are carried over one for one.
std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Copies made while duplicating one slide. Every copy lives in its source's folder, so the
// relative targets of what it shares stay valid unchanged.
class SlideCopier {
public:
    // The three references are shared with the caller: reserved names and content-type
    // declarations land directly in the caller's objects, which must outlive the copier.
    SlideCopier(Package& package, TakenNames& taken, std::string& content_types)
        : package_(package), taken_(taken), content_types_(content_types) {}

    struct Copy {
        std::string name;
        bool fresh = false;  // false when the part was already copied for an earlier reference
    };

    // The new name of `part` (copied once however often it is named), with its content and
    // content type; its relationships part is the caller's.
    Result<Copy> copy_part(const std::string& part, const RelationshipSummary& relationship, std::string_view subject) {
        // A part named a second time, for example by two charts of the slide, gets the name of its
        // first copy and is not read again.
        if (const auto done = copies_.find(part); done != copies_.end()) return Copy{done->second, false};
        VARNEX_TRY_ASSIGN(const auto bytes, read_archive_bytes(package_, part));
        if (!bytes) return not_found(subject, part);
        // Reserving both the name and its relationships part name keeps a later copy in this run
        // from taking either.
        VARNEX_TRY_ASSIGN(std::string name, next_free_numbered_part(taken_, part));
        taken_.insert(name);
        taken_.insert(relationship_part_name(name));
        // The declaration is made before the copy is recorded, so a failed declaration leaves no
        // half-made copy in the map.
        VARNEX_TRY(declare_content_type(part, name, relationship));
        copies_.emplace(part, name);
        added_.emplace_back(name, as_text(*bytes));
        return Copy{std::move(name), true};
    }

    // The relationships of a copied part that may only share: media and external targets.
    Status copy_sharing_relationships(const std::string& part, const std::string& copy) {
        VARNEX_TRY_ASSIGN(const auto text, read_archive_text(package_, relationship_part_name(part)));
        // A part without a relationships part gets none for its copy either.
        if (!text) return {};
        for (const auto& relationship : parse_relationships(*text))
            if (!is_external(relationship) && !is_media(relationship)) return no_copy_policy(relationship);
        // The text is kept unchanged: the copy sits in its source's folder, so the same relative
        // targets still resolve.
        added_.emplace_back(relationship_part_name(copy), *text);
        return {};
    }

    // A chart: its media stay shared, every other part it names is copied with its own
    // relationships (which may only share).
    Status copy_chart_relationships(const std::string& chart, const std::string& copy) {
        VARNEX_TRY_ASSIGN(const auto text, read_archive_text(package_, relationship_part_name(chart)));
        if (!text) return {};
        std::map<std::string, std::string, std::less<>> retargeted;
        for (const auto& relationship : parse_relationships(*text)) {
            // External, media and empty targets stay as they are written in the chart's
            // relationships.
            if (is_external(relationship) || is_media(relationship) || relationship.target.empty()) continue;
            const std::string part = resolve_target(chart, relationship.target);
            // Each sub-part (for example a chart style) is copied once; only a new copy gets its
            // own relationships, which must be media or external.
            VARNEX_TRY_ASSIGN(const Copy part_copy, copy_part(part, relationship, "chart part"));
            if (part_copy.fresh) VARNEX_TRY(copy_sharing_relationships(part, part_copy.name));
            // The map is keyed by the target text as written, so the rewrite replaces that exact
            // text with the path from the chart copy to the sub-part copy.
            retargeted.emplace(relationship.target, make_relative_target(copy, part_copy.name));
        }
        VARNEX_TRY_ASSIGN(std::string relationships, rewrite_relationship_targets(*text, retargeted));
        added_.emplace_back(relationship_part_name(copy), std::move(relationships));
        return {};
    }

    // A notes slide: its relationships as they are, the one to its slide pointing at the copy.
    Status copy_notes_relationships(const std::string& notes, const std::string& copy, const std::string& new_slide) {
        VARNEX_TRY_ASSIGN(const auto text, read_archive_text(package_, relationship_part_name(notes)));
        if (!text) return {};
        std::map<std::string, std::string, std::less<>> retargeted;
        // Only internal relationships whose type ends in "/slide" are moved to the new slide; the
        // rest, such as the notes master, stay shared.
        for (const auto& relationship : parse_relationships(*text))
            if (!is_external(relationship) && relationship_type_ends_with(relationship, "/slide"))
                retargeted.emplace(relationship.target, make_relative_target(copy, new_slide));
        VARNEX_TRY_ASSIGN(std::string relationships, rewrite_relationship_targets(*text, retargeted));
        added_.emplace_back(relationship_part_name(copy), std::move(relationships));
        return {};
    }

    // Moves the collected entries out, so it is called once after every copy is made.
    std::vector<std::pair<std::string, std::string>> take_added() { return std::move(added_); }

private:
    Status declare_content_type(const std::string& part, const std::string& copy,
                                const RelationshipSummary& relationship) {
        // Order of choice: the source part's own override, then the standard type of the
        // relationship, then a default for the extensions xlsx and bin. Otherwise nothing is
        // declared and the copy keeps the type the content types already give its extension.
        if (const auto type = find_content_type_override(content_types_, part)) {
            VARNEX_TRY_ASSIGN(content_types_, declare_part_override(content_types_, "/" + copy, *type));
        } else if (const auto standard = standard_content_type(relationship)) {
            VARNEX_TRY_ASSIGN(content_types_, declare_part_override(content_types_, "/" + copy, *standard));
        } else if (ascii_lower(copy).ends_with(".xlsx")) {
            VARNEX_TRY_ASSIGN(content_types_,
                              ensure_default_content_type(
                                  content_types_, "xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        } else if (ascii_lower(copy).ends_with(".bin")) {
            VARNEX_TRY_ASSIGN(content_types_, ensure_default_content_type(
                                                  content_types_, "bin", "application/vnd.openxmlformats-officedocument.oleObject"));
        }
        return {};
    }

    Package& package_;
    TakenNames& taken_;
    std::string& content_types_;
    std::map<std::string, std::string> copies_;  // source part -> its copy
    std::vector<std::pair<std::string, std::string>> added_;
};

}  // namespace

Result<SlideAddSummary> duplicate_slide(const std::string& input, const std::string& output,
                                        const std::string& source_slide_part) {
    VARNEX_TRY_ASSIGN(auto edited, edit_package(input, output, [&](Package& package,
                                                                    PackageEdits& edits) -> Result<SlideAddSummary> {
        // The source must be one of the slides of the presentation's slide list, not just a part
        // in the archive.
        VARNEX_TRY_ASSIGN(const auto slides, slide_parts(package));
        if (std::find(slides.begin(), slides.end(), source_slide_part) == slides.end())
            return invalid_input(
                fmt::format("source slide part {} was not found in the presentation", source_slide_part));
        VARNEX_TRY_ASSIGN(const auto relationships_text,
                          read_archive_text(package, relationship_part_name(source_slide_part)));
        // A slide without a relationships part gets an empty list and then fails the layout check,
        // so the relationships text is present whenever it is rewritten further down.
        const auto relationships = relationships_text ? parse_relationships(*relationships_text)
                                                      : std::vector<RelationshipSummary>{};
        const auto layout = std::find_if(relationships.begin(), relationships.end(), [](const auto& relationship) {
            return relationship_type_ends_with(relationship, "/slideLayout");
        });
        if (layout == relationships.end())
            return invalid_input(
                fmt::format("source slide part {} has no slide layout relationship", source_slide_part));
        // Every policy is decided before any name is taken, so an unsupported type stops the
        // duplicate with nothing changed.
        std::vector<CopyPolicy> policies;
        for (const auto& relationship : relationships) {
            VARNEX_TRY_ASSIGN(const CopyPolicy policy, slide_copy_policy(relationship));
            policies.push_back(policy);
        }

        TakenNames taken(package);
        VARNEX_TRY_ASSIGN(auto texts, read_presentation_texts(package));
        // The new slide is appended to the presentation texts read just before; it yields the new
        // part names, relationship id and slide id used below.
        VARNEX_TRY_ASSIGN(const AppendedSlide slide, append_new_slide(texts, slides, taken));
        VARNEX_TRY_ASSIGN(const auto slide_bytes, read_archive_bytes(package, source_slide_part));
        if (!slide_bytes) return not_found_in_archive("slide part", source_slide_part);

        // The copier writes into the same content types text that is replaced below, so its
        // declarations reach the output.
        SlideCopier copier(package, taken, texts.content_types);
        std::map<std::string, std::string, std::less<>> retargeted;
        for (std::size_t i = 0; i < relationships.size(); ++i) {
            const auto& relationship = relationships[i];
            const CopyPolicy policy = policies[i];
            // Shared and external targets keep their text, since the new slide is placed in the
            // source slide's folder as well.
            if (policy == CopyPolicy::Carry || policy == CopyPolicy::Share || relationship.target.empty()) continue;
            const std::string part = resolve_target(source_slide_part, relationship.target);
            VARNEX_TRY_ASSIGN(const auto copy, copier.copy_part(part, relationship, missing_subject(policy)));
            // A target reused by several relationships maps to one copy; emplace keeps the first
            // entry for a repeated target text.
            retargeted.emplace(relationship.target, make_relative_target(slide.part_name, copy.name));
            // A reused copy already had its relationships handled when it was first made.
            if (!copy.fresh) continue;
            if (policy == CopyPolicy::Chart) VARNEX_TRY(copier.copy_chart_relationships(part, copy.name));
            else if (policy == CopyPolicy::Notes)
                VARNEX_TRY(copier.copy_notes_relationships(part, copy.name, slide.part_name));
            else VARNEX_TRY(copier.copy_sharing_relationships(part, copy.name));
        }
        // Targets missing from the map, the layout and media among them, come through unchanged.
        VARNEX_TRY_ASSIGN(std::string slide_relationships,
                          rewrite_relationship_targets(*relationships_text, retargeted));

        replace_presentation_texts(std::move(texts), edits);
        edits.added.emplace_back(slide.part_name, as_text(*slide_bytes));
        edits.added.emplace_back(slide.relationships_part_name, std::move(slide_relationships));
        for (auto& part : copier.take_added()) edits.added.push_back(std::move(part));
        // The count includes the new slide: three listed slides give a slide_count of 4.
        return SlideAddSummary{.path = PathText{output},
                               .slide_part = slide.part_name,
                               .relationship_id = slide.relationship_id,
                               .layout_target = layout->target,
                               .slide_id = slide.slide_id,
                               .slide_count = slides.size() + 1,
                               .facts = {}};
    }));
    // The summary is built with empty facts inside the edit; the frame's facts are only known
    // after it writes.
    edited.value.facts = edited.facts;
    return std::move(edited.value);
}

}  // namespace varnex
