// Duplicating a slide: a copy appended at the end, with its own copies of the parts that belong
// to one slide (charts with their sub-parts, OLE objects, the notes slide, comments); layouts,
// media and external targets stay shared.
#pragma once

#include <string>

#include "base/error.hpp"
#include "slides/slide_add.hpp"

namespace varnex {

// Invalid input "source slide part {} was not found in the presentation", "source slide part {}
// has no slide layout relationship", "cannot duplicate slide relationship type {} without an
// explicit copy policy" (also for a chart sub-part's own relationship that is not media), and
// "{chart|OLE|notes slide|comment} part {} was not found"; all before anything is written.
Result<SlideAddSummary> duplicate_slide(const std::string& input, const std::string& output,
                                        const std::string& source_slide_part);

}  // namespace varnex
