// One slide's operations of a batch, applied to its XML in one sitting: the edits in batch
// order through their slide transformers, then the deletions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "batch/edit_operations.hpp"
#include "batch/shape_deletion.hpp"
#include "package/edit_frame.hpp"

namespace varnex {

// The transformer's invalid-input message for a value it cannot write (a formatting value
// outside the schema's range); every other operation passes. The batch checks every operation
// so before anything is read.
Status check_edit_values(const EditOperation& operation);

// One operation on one slide's XML, through the transformer of the dispatch table (the fields
// other than `slide_index` are its arguments). Invalid input "package-level edit reached the
// slide edit loop" for the reorder and the two deletions, which the slide pass handles itself.
Result<SlideRewrite> apply_to_slide(std::string_view slide_xml, const EditOperation& operation);

struct SlideEditsResult {
    std::string xml;
    std::uint64_t count = 0;
    // Relationships that deleted shapes used and the slide no longer references.
    RelationshipIds released_relationship_ids;
};

// How the edits reach the slide; both give the same text and counts.
enum class SlideEditMode {
    // Each edit rewrites only the element it addresses, found once for all edits: the cost is
    // one reading of the slide plus the elements edited, however many edits there are.
    ElementWise,
    // Each edit reads and rewrites the whole slide: the plain meaning of a batch.
    WholeSlide,
};

// The slide's operations in batch order: deletions are collected and applied last, to the
// edited text, so every address refers to the slide before the batch; consecutive table cell
// replacements are applied together (a later text for the same cell replacing the earlier);
// every other edit as apply_to_slide gives it. The count sums the edits' counts. Invalid input
// "slide reorder reached the slide edit loop" for a reorder among them.
Result<SlideEditsResult> apply_slide_edit_operations(std::string_view slide_xml,
                                                     std::span<const EditOperation* const> operations,
                                                     SlideEditMode mode = SlideEditMode::ElementWise);

}  // namespace varnex
