/*
 * Deletes slides, together with every part that only they lead to, within one edit_package call.
 * delete_slides validates the targets, maps each slide part to its presentation relationship ids,
 * and reads every relationships part into a ReferenceGraph keyed by lower-cased part names. Parts
 * reachable from the targets are candidates for removal. A candidate stays when it is also
 * reachable from the package root, the presentation, a surviving slide or any entry the targets do
 * not reach, with the targets themselves acting as a barrier. Removed entries and their
 * relationships parts are dropped. Relationships from kept parts to removed ones are deleted along
 * with the hlinkClick and hlinkHover elements that used them. Finally presentation.xml, its
 * relationships and the content types are rewritten, optionally reordering the surviving slides.
 */
#include "slides/slide_delete.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "package/edit_frame.hpp"
#include "package/relationships.hpp"
#include "package/slide_inventory.hpp"
#include "slides/new_parts.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

constexpr std::string_view kPresentationPart = "ppt/presentation.xml";
constexpr std::string_view kPresentationRelationshipsPart = "ppt/_rels/presentation.xml.rels";
constexpr std::string_view kContentTypesPart = "[Content_Types].xml";

bool is_external(const RelationshipSummary& relationship) {
    // A relationship with no TargetMode counts as internal; the mode is compared
    // case-insensitively.
    return relationship.target_mode && ascii_lower(*relationship.target_mode) == "external";
}

// One internal relationship: its id and the lower-cased name of the part it names.
struct Reference {
    std::string relationship_id;
    std::string target;
};

// The relationships parts of the package, read once: who names whom. Names are lower-cased,
// since part names are compared without regard to case.
struct ReferenceGraph {
    struct Source {
        std::string relationships_entry;  // as in the archive
        std::string part;                 // the source part as derived from that name
        std::vector<Reference> references;
    };
    std::vector<Source> sources;
    // Keys are lower-cased source parts. A source whose relationships are all external still gets
    // an empty entry, and two entries that differ only in case merge their targets under one key.
    std::unordered_map<std::string, std::vector<std::string>> edges;  // source -> targets

    const std::vector<std::string>* targets_of(const std::string& part) const {
        // A null result means the part has no relationships part, so the search stops there.
        const auto it = edges.find(part);
        return it == edges.end() ? nullptr : &it->second;
    }
};

Result<ReferenceGraph> read_reference_graph(Package& package) {
    ReferenceGraph graph;
    for (std::size_t i = 0; i < package.entry_count(); ++i) {
        const std::string& entry = package.entry_name(i);
        // Only entries that relationships_source_part can map to a source part are read; other
        // .rels names are ignored.
        if (!entry.ends_with(".rels")) continue;
        const auto source = relationships_source_part(entry);
        if (!source) continue;
        VARNEX_TRY_ASSIGN(const auto text, read_archive_text(package, entry));
        if (!text) continue;
        ReferenceGraph::Source node{entry, *source, {}};
        const std::string source_key = ascii_lower(*source);
        auto& targets = graph.edges[source_key];
        for (const auto& relationship : parse_relationships(*text)) {
            if (is_external(relationship) || relationship.target.empty()) continue;
            std::string_view written = relationship.target;
            // An empty source is the package root, from "_rels/.rels"; its targets are
            // package-level names, so leading slashes are stripped instead of resolving, e.g.
            // "/ppt/presentation.xml" becomes "ppt/presentation.xml".
            if (source->empty())
                while (written.starts_with('/')) written.remove_prefix(1);
            std::string target = source->empty() ? std::string(written) : resolve_target(*source, written);
            // Lower-casing lets targets match the lower-cased entry names and seeds used by
            // delete_slides.
            target = ascii_lower(target);
            targets.push_back(target);
            node.references.push_back({relationship.id, std::move(target)});
        }
        graph.sources.push_back(std::move(node));
    }
    return graph;
}

using NameSet = std::unordered_set<std::string>;

// Every part reachable from `seeds`, never entering `barrier`.
NameSet reachable(const ReferenceGraph& graph, const std::vector<std::string>& seeds, const NameSet& barrier) {
    NameSet seen;
    std::deque<std::string> queue;
    for (const auto& seed : seeds)
        if (!barrier.contains(seed) && seen.insert(seed).second) queue.push_back(seed);
    while (!queue.empty()) {
        const std::string part = std::move(queue.front());
        queue.pop_front();
        if (const auto* targets = graph.targets_of(part))
            for (const auto& target : *targets)
                if (!barrier.contains(target) && seen.insert(target).second) queue.push_back(target);
    }
    return seen;
}

Status check_targets(const std::vector<std::string>& targets) {
    // Duplicates are found by exact comparison, so two spellings that differ only in case both
    // pass here.
    if (targets.empty()) return invalid_input("no target slide parts specified for deletion");
    std::unordered_set<std::string_view> seen;
    for (const auto& target : targets)
        if (!seen.insert(target).second)
            return invalid_input(fmt::format("duplicate target slide part specified for deletion: {}", target));
    return {};
}

// Slide part name -> the ids of every presentation relationship that names it.
std::unordered_map<std::string, std::vector<std::string>> slide_relationship_map(std::string_view relationships) {
    // Matching the suffix "/slide" excludes slideLayout and slideMaster relationships. Keys are
    // resolved against the presentation part but not lower-cased, so they must equal slide_parts
    // names exactly; a slide named by several relationships collects all their ids.
    std::unordered_map<std::string, std::vector<std::string>> map;
    for (const auto& relationship : parse_relationships(relationships))
        if (relationship_type_ends_with(relationship, "/slide") && !is_external(relationship))
            map[resolve_target(kPresentationPart, relationship.target)].push_back(relationship.id);
    return map;
}

Result<std::vector<std::string>> ordered_survivor_ids(
    const std::vector<std::string>& ordered, const NameSet& targets, std::size_t survivor_count,
    const std::unordered_map<std::string, std::vector<std::string>>& relationships) {
    // The count is checked first: with three surviving slides, a list of two fails here before any
    // name is looked at.
    if (ordered.size() != survivor_count)
        return invalid_input(fmt::format("ordered survivor parts count ({}) does not match surviving slides count ({})",
                                         ordered.size(), survivor_count));
    std::vector<std::string> ids;
    std::unordered_set<std::string_view> seen;
    for (const auto& name : ordered) {
        if (targets.contains(name))
            return invalid_input(fmt::format("deleted slide part {} cannot be included in ordered survivors", name));
        if (!seen.insert(name).second)
            return invalid_input(fmt::format("duplicate survivor slide part in ordered survivors: {}", name));
        const auto it = relationships.find(name);
        if (it == relationships.end())
            return invalid_input(fmt::format("survivor slide part {} was not found in the presentation", name));
        // Ids are emitted in the requested order, with all the ids of one slide kept together.
        ids.insert(ids.end(), it->second.begin(), it->second.end());
    }
    return ids;
}

// Drops start-like elements for which `drop(event)` holds, with their content.
template <class Drop>
Result<std::string> drop_elements(std::string_view xml, Drop&& drop) {
    xml::Reader reader(xml);
    xml::Writer writer(xml.size());
    for (;;) {
        VARNEX_TRY_ASSIGN(const auto event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        // For a Start event the reader is moved past the matching end, so the element's content
        // goes too; any other start-like event is simply not written.
        if (event.is_start_like() && drop(event)) {
            if (event.kind == xml::EventKind::Start) VARNEX_TRY(xml::skip_current_element(reader));
            continue;
        }
        writer.write(event);
    }
    return writer.finish();
}

std::optional<std::string> unescaped_attribute(const xml::Event& tag, std::string_view local_name) {
    // The first attribute whose local name matches is used, whatever its prefix.
    for (const auto& attribute : tag.attributes())
        if (attribute.local_name() == local_name) return xml::unescape_attribute_value(attribute.raw_value);
    return std::nullopt;
}

}  // namespace

// Maps a relationships part name to the part it describes, e.g. "ppt/slides/_rels/slide1.xml.rels"
// to "ppt/slides/slide1.xml", and "_rels/.rels" to the empty package root. A name with a folder
// below "_rels/" yields nothing.
std::optional<std::string> relationships_source_part(std::string_view name) {
    if (!name.ends_with(".rels")) return std::nullopt;
    name.remove_suffix(5);
    constexpr std::string_view kFolder = "_rels/";
    std::size_t folder;
    if (name.starts_with(kFolder)) folder = 0;
    else if (const auto at = name.rfind("/_rels/"); at != std::string_view::npos) folder = at + 1;
    else return std::nullopt;
    const std::string_view file = name.substr(folder + kFolder.size());
    if (file.find('/') != std::string_view::npos) return std::nullopt;
    return std::string(name.substr(0, folder)) + std::string(file);
}

Result<std::string> rewrite_relationships_for_slide_deletion(std::string_view relationships_xml, const IdSet& ids) {
    // Only the rewritten text is kept; whatever else the removal reports is discarded.
    VARNEX_TRY_ASSIGN(auto removal, remove_relationships_by_id(relationships_xml, ids));
    return std::move(removal.xml);
}

Result<std::string> rewrite_content_types_for_slide_deletion(std::string_view content_types,
                                                             const std::unordered_set<std::string>& removed) {
    // Default elements and any Override without a PartName stay. An Override is dropped when its
    // PartName, without a leading slash and lower-cased, is in removed, whose keys are lower-cased
    // too.
    return drop_elements(content_types, [&](const xml::Event& event) {
        if (event.local_name() != "Override") return false;
        const auto name = unescaped_attribute(event, "PartName");
        if (!name) return false;
        std::string_view part = *name;
        if (part.starts_with('/')) part.remove_prefix(1);
        return removed.contains(ascii_lower(part));
    });
}

Result<std::string> drop_hyperlinks_to_relationships(std::string_view xml, const IdSet& ids) {
    return drop_elements(xml, [&](const xml::Event& event) {
        const auto name = event.local_name();
        // Only hlinkClick and hlinkHover elements whose relationship id is one of the dangling ids
        // are dropped; other hyperlinks keep their relationships.
        return (name == "hlinkClick" || name == "hlinkHover") && ids.contains(extract_rel_id_from_attributes(event));
    });
}

Result<SlideDeleteSummary> delete_slides(const std::string& input, const std::string& output,
                                         const std::vector<std::string>& target_slide_parts,
                                         const std::optional<std::vector<std::string>>& ordered_survivor_parts) {
    // Empty or duplicate targets are rejected before the package is opened.
    VARNEX_TRY(check_targets(target_slide_parts));
    VARNEX_TRY_ASSIGN(auto edited, edit_package(input, output, [&](Package& package, PackageEdits& edits)
                                                                   -> Result<SlideDeleteSummary> {
        VARNEX_TRY_ASSIGN(const auto slides, slide_parts(package));
        const NameSet slide_set(slides.begin(), slides.end());
        for (const auto& target : target_slide_parts)
            if (!slide_set.contains(target))
                return invalid_input(fmt::format("target slide part {} was not found in the presentation", target));
        // Targets are already known to be distinct and present, so an equal size means every slide
        // is targeted.
        if (target_slide_parts.size() == slides.size())
            return invalid_input("cannot delete all slides; presentation must contain at least one slide");
        const NameSet targets(target_slide_parts.begin(), target_slide_parts.end());
        std::vector<std::string> survivors;
        for (const auto& slide : slides)
            if (!targets.contains(slide)) survivors.push_back(slide);

        VARNEX_TRY_ASSIGN(const std::string presentation_relationships,
                          read_part_text(package, kPresentationRelationshipsPart, "part"));
        // A target slide with no presentation relationship is an error, because its slide list
        // entry could not be removed.
        const auto relationship_map = slide_relationship_map(presentation_relationships);
        std::vector<std::string> deleted_ids;
        for (const auto& target : target_slide_parts) {
            const auto it = relationship_map.find(target);
            if (it == relationship_map.end())
                return invalid_input(
                    fmt::format("presentation relationship for slide part {} was not found", target));
            deleted_ids.insert(deleted_ids.end(), it->second.begin(), it->second.end());
        }
        std::optional<std::vector<std::string>> survivor_order;
        if (ordered_survivor_parts) {
            // The survivor order is validated before the relationship graph is read, so a bad
            // order fails without touching other parts.
            VARNEX_TRY_ASSIGN(survivor_order, ordered_survivor_ids(*ordered_survivor_parts, targets,
                                                                   survivors.size(), relationship_map));
        }

        // Which parts go: those the targets reach and no kept part does.
        VARNEX_TRY_ASSIGN(const ReferenceGraph graph, read_reference_graph(package));
        NameSet target_keys;
        for (const auto& target : target_slide_parts) target_keys.insert(ascii_lower(target));
        // The targets themselves are in this set, since the walk has no barrier.
        const NameSet from_targets =
            reachable(graph, {target_keys.begin(), target_keys.end()}, NameSet{});
        // The empty name is the package root, the source of "_rels/.rels", so the parts the root
        // names seed the kept walk along with the presentation and the survivors.
        std::vector<std::string> kept_seeds{"", std::string(kPresentationPart)};
        for (const auto& survivor : survivors) kept_seeds.push_back(ascii_lower(survivor));
        std::unordered_map<std::string, std::string> entry_by_key;  // lower-cased -> as in the archive
        for (std::size_t i = 0; i < package.entry_count(); ++i) {
            const std::string& entry = package.entry_name(i);
            auto key = ascii_lower(entry);
            // Every entry the targets cannot reach is also a seed, so parts referenced only from
            // such entries stay. On a case collision, emplace keeps the first entry name seen.
            if (!from_targets.contains(key)) kept_seeds.push_back(key);
            entry_by_key.emplace(std::move(key), entry);
        }
        // With the targets as the barrier, nothing is kept merely because a deleted slide points
        // at it. Example: if slide1 is deleted and its notes point back at slide1, the notes are
        // reached only through slide1 and are removed. An image also used by slide2 is reached
        // from slide2 and is kept.
        const NameSet kept = reachable(graph, kept_seeds, target_keys);
        NameSet removed;
        // Every target lands in removed, because the barrier keeps it out of kept.
        for (const auto& part : from_targets)
            if (!kept.contains(part)) removed.insert(part);

        // Entries: removed parts and their relationships parts are skipped.
        for (std::size_t i = 0; i < package.entry_count(); ++i) {
            const std::string& entry = package.entry_name(i);
            // Relationships parts are handled by the loop below, together with their sources, and
            // the content types part is never removed here.
            if (entry.ends_with(".rels") || entry == kContentTypesPart) continue;
            if (removed.contains(ascii_lower(entry))) edits.removed.insert(entry);
        }
        // Relationships of kept parts to removed parts go, with the hyperlinks that used them.
        IdSet presentation_dangling;
        for (const auto& source : graph.sources) {
            const std::string source_key = ascii_lower(source.part);
            // A removed source takes its relationships part with it, and its references need no
            // rewriting.
            if (removed.contains(source_key)) {
                edits.removed.insert(source.relationships_entry);
                continue;
            }
            IdSet dangling;
            for (const auto& reference : source.references)
                if (removed.contains(reference.target)) dangling.insert(reference.relationship_id);
            if (dangling.empty()) continue;
            // The presentation's dangling ids are deferred so that its relationships part is
            // rewritten once, together with the slide relationships, further below.
            if (source.relationships_entry == kPresentationRelationshipsPart) {
                presentation_dangling = dangling;
                continue;
            }
            // Only the dangling ids are removed; all other relationships of this source stay as
            // written.
            VARNEX_TRY_ASSIGN(const std::string relationships, read_part_text(package, source.relationships_entry, "part"));
            VARNEX_TRY_ASSIGN(std::string kept_relationships,
                              rewrite_relationships_for_slide_deletion(relationships, dangling));
            edits.replaced.insert_or_assign(source.relationships_entry, std::move(kept_relationships));
            const auto source_entry = entry_by_key.find(source_key);
            // Hyperlinks are stripped only from a source that exists as an entry ending in ".xml"
            // in any case; otherwise only its relationships part is rewritten.
            if (source_entry == entry_by_key.end() || !ascii_lower(source_entry->second).ends_with(".xml")) continue;
            VARNEX_TRY_ASSIGN(const std::string source_xml, read_part_text(package, source_entry->second, "part"));
            VARNEX_TRY_ASSIGN(std::string without_links, drop_hyperlinks_to_relationships(source_xml, dangling));
            edits.replaced.insert_or_assign(source_entry->second, std::move(without_links));
        }

        // The presentation: its slide list, custom shows and sections, relationships and types.
        IdSet deleted_relationships(deleted_ids.begin(), deleted_ids.end());
        // The slide list and the relationships lose the deleted slides' ids plus any other
        // presentation relationship that pointed at a removed part.
        deleted_relationships.insert(presentation_dangling.begin(), presentation_dangling.end());
        VARNEX_TRY_ASSIGN(const std::string presentation, read_part_text(package, kPresentationPart, "part"));
        VARNEX_TRY_ASSIGN(auto slide_list, rewrite_presentation_xml_for_slide_deletion(
                                               presentation, deleted_relationships, survivor_order));
        VARNEX_TRY_ASSIGN(std::string relationships, rewrite_relationships_for_slide_deletion(
                                                         presentation_relationships, deleted_relationships));
        VARNEX_TRY_ASSIGN(const std::string content_types, read_part_text(package, kContentTypesPart, "part"));
        VARNEX_TRY_ASSIGN(std::string kept_types, rewrite_content_types_for_slide_deletion(content_types, removed));
        edits.replaced.insert_or_assign(std::string(kPresentationPart), std::move(slide_list.xml));
        edits.replaced.insert_or_assign(std::string(kPresentationRelationshipsPart), std::move(relationships));
        edits.replaced.insert_or_assign(std::string(kContentTypesPart), std::move(kept_types));
        edits.rewrite_all = true;

        // Parts and ids are sorted, and the ids deduplicated, so the report does not depend on the
        // order in which the targets were given.
        std::vector<std::string> deleted_parts = target_slide_parts;
        std::sort(deleted_parts.begin(), deleted_parts.end());
        std::sort(deleted_ids.begin(), deleted_ids.end());
        deleted_ids.erase(std::unique(deleted_ids.begin(), deleted_ids.end()), deleted_ids.end());
        return SlideDeleteSummary{.path = PathText{output},
                                  .deleted_slide_parts = std::move(deleted_parts),
                                  .deleted_relationship_ids = std::move(deleted_ids),
                                  .survivor_count = survivors.size(),
                                  .facts = {}};
    }));
    // The write facts are known only after edit_package returns, so they are copied into the
    // summary here.
    edited.value.facts = edited.facts;
    return std::move(edited.value);
}

Result<SlideDeleteSummary> delete_slide(const std::string& input, const std::string& output,
                                        const std::string& target_slide_part) {
    // A single target with no survivor order keeps the remaining slides in their current order.
    return delete_slides(input, output, {target_slide_part}, std::nullopt);
}

}  // namespace varnex
