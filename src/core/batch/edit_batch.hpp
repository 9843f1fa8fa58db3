// Applying a batch of edit operations to a presentation in one pass: each slide with operations
// is read once, its operations applied in batch order, and written once; relationships that
// deleted shapes no longer need are dropped; an optional slide reorder rewrites the slide
// list; every other entry is copied raw.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.hpp"
#include "base/models.hpp"
#include "batch/edit_operations.hpp"
#include "package/package_io.hpp"

namespace varnex {

struct EditBatchSummary {
    PathText path;
    std::uint64_t edits = 0;         // operations in the batch, the reorder included
    std::uint64_t replacements = 0;  // the counts of the slide passes, the reorder and the relationship removals
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        f("path", path);
        f("edits", edits);
        f("replacements", replacements);
        facts.fields(f);
    }
};

// What is refused before the package is opened: a value an operation's transformer cannot write
// (a formatting value outside its range) and a position or size outside the DrawingML range.
Status check_edit_batch(const EditBatch& batch);

// Slides are processed in the byte order of their part names. Invalid input "edit batch
// contains more than one slide reorder", "slide index {} was not found", and the messages of
// the operations; nothing is written when any operation fails.
Result<EditBatchSummary> apply_edit_batch(const std::string& input, const std::string& output, const EditBatch& batch);

}  // namespace varnex
