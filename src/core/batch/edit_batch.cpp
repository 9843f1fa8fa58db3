/*
 * Applies a decoded edit batch to a presentation package in one edit pass. check_edit_batch
 * refuses bad values before anything is opened. apply_edit_batch then gives edit_package a
 * callback that lists the slide parts and groups the operations per slide with plan_batch. The
 * callback rewrites each affected slide once, drops relationships the slide edits released, and
 * rewrites the presentation part last when the batch holds a slide reorder. Every rewritten part
 * goes into edits.replaced, and the summed counts the callback returns become the summary's
 * replacements.
 */
#include "batch/edit_batch.hpp"

#include <map>
#include <vector>

#include "batch/shape_geometry.hpp"
#include "batch/slide_edits.hpp"
#include "package/edit_frame.hpp"
#include "package/relationships.hpp"
#include "package/slide_inventory.hpp"
#include "slides/slide_list.hpp"

namespace varnex {

namespace {

// The part whose slide list a reorder rewrites; it is read back from the package after the slide
// passes.
constexpr std::string_view kPresentationPart = "ppt/presentation.xml";

// The batch sorted out: each slide's operations in batch order, keyed by part name (byte order),
// and the one slide order.
struct BatchPlan {
    // Keys are views into the `slides` vector and values point into batch.operations, so both must
    // outlive the plan. std::map iterates in byte order, so "ppt/slides/slide10.xml" comes before
    // "ppt/slides/slide2.xml".
    std::map<std::string_view, std::vector<const EditOperation*>> by_slide;
    // Points at the slide_indices of the batch's single ReorderSlides; it stays null when the
    // batch has none.
    const std::vector<std::uint64_t>* slide_order = nullptr;
};

// Example: with slides {slide1.xml, slide2.xml} and the operations [set_shape_text on slide 1,
// reorder_slides, delete_shape on slide 1], by_slide maps slide2.xml to the first and third
// operations in that order, and slide_order points at the reorder's indices.
Result<BatchPlan> plan_batch(const EditBatch& batch, const std::vector<std::string>& slides) {
    BatchPlan plan;
    for (const EditOperation& operation : batch.operations) {
        if (const auto* reorder = std::get_if<ReorderSlides>(&operation)) {
            // A second reorder is refused even when it repeats the first, because only one slide
            // order can be written.
            if (plan.slide_order) return invalid_input("edit batch contains more than one slide reorder");
            plan.slide_order = &reorder->slide_indices;
            continue;
        }
        // Every alternative other than ReorderSlides declares slide_index, so the optional is
        // engaged here.
        const std::uint64_t slide_index = *edit_slide_index(operation);
        // Slide indices count positions in the slide_parts list; an index at or past its size
        // fails the whole batch before any part is rewritten.
        if (slide_index >= slides.size()) return not_found("slide index", slide_index);
        plan.by_slide[slides[slide_index]].push_back(&operation);
    }
    return plan;
}

// The slide's relationships part without `ids`; adds the number removed to `replacements`.
Status release_relationships(Package& package, PackageEdits& edits, std::string_view slide_part,
                             const RelationshipIds& ids, std::uint64_t& replacements) {
    const std::string rels_part = relationship_part_name(slide_part);
    VARNEX_TRY_ASSIGN(const auto bytes, read_archive_bytes(package, rels_part));
    // A slide without a relationships part has nothing to release, so this returns success and
    // adds nothing to the count.
    if (!bytes) return {};
    VARNEX_TRY_ASSIGN(RelationshipRemoval removal,
                      remove_relationships_by_id(std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                                  bytes->size()),
                                                 ids));
    // insert_or_assign overwrites the entry if an earlier step already replaced this relationships
    // part.
    replacements += removal.removed;
    edits.replaced.insert_or_assign(rels_part, std::move(removal.xml));
    return {};
}

}  // namespace

// Stops at the first failing operation. Only the two geometry edits get the extra position and
// size check on top of the per-operation value check.
Status check_edit_batch(const EditBatch& batch) {
    for (const EditOperation& operation : batch.operations) {
        VARNEX_TRY(check_edit_values(operation));
        if (const auto* edit = std::get_if<SetShapeGeometry>(&operation)) VARNEX_TRY(check_geometry(edit->geometry));
        if (const auto* edit = std::get_if<SetGroupShapeChildGeometry>(&operation))
            VARNEX_TRY(check_geometry(edit->geometry));
    }
    return {};
}

Result<EditBatchSummary> apply_edit_batch(const std::string& input, const std::string& output, const EditBatch& batch) {
    VARNEX_TRY(check_edit_batch(batch));
    VARNEX_TRY_ASSIGN(const auto edited, edit_package(input, output, [&](Package& package, PackageEdits& edits)
                                                                          -> Result<std::uint64_t> {
        // Slide part names in slide order; plan_batch resolves slide indices against this list.
        VARNEX_TRY_ASSIGN(const std::vector<std::string> slides, slide_parts(package));
        VARNEX_TRY_ASSIGN(const BatchPlan plan, plan_batch(batch, slides));
        std::uint64_t replacements = 0;
        // Each slide part is read once, and all of its operations are applied to that one text in
        // batch order.
        for (const auto& [part, operations] : plan.by_slide) {
            VARNEX_TRY_ASSIGN(const std::string slide_xml, read_part_text(package, part, "slide part"));
            VARNEX_TRY_ASSIGN(SlideEditsResult result, apply_slide_edit_operations(slide_xml, operations));
            replacements += result.count;
            edits.replaced.insert_or_assign(std::string(part), std::move(result.xml));
            // Relationships are touched only when an edit on this slide released ids, and their
            // removal count is added to replacements as well.
            if (!result.released_relationship_ids.empty())
                VARNEX_TRY(release_relationships(package, edits, part, result.released_relationship_ids, replacements));
        }
        // The reorder runs after all slide passes and changes only the presentation part.
        if (plan.slide_order) {
            VARNEX_TRY_ASSIGN(const std::string presentation, read_part_text(package, kPresentationPart, "part"));
            VARNEX_TRY_ASSIGN(SlideRewrite reordered, reorder_slide_ids(presentation, *plan.slide_order));
            replacements += reordered.count;
            edits.replaced.insert_or_assign(std::string(kPresentationPart), std::move(reordered.xml));
        }
        return replacements;
    }));
    // edits counts every operation, the reorder included, while replacements is the value the
    // callback returned.
    return EditBatchSummary{.path = PathText{output},
                            .edits = batch.operations.size(),
                            .replacements = edited.value,
                            .facts = edited.facts};
}

}  // namespace varnex
