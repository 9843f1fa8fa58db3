// The text of a child shape of a group, the child addressed as geometry edits address it: the
// `child_index`-th shape listed directly in the `group_index`-th group among the top-level
// shapes (mc:AlternateContent blocks skipped, as the slide summaries list shapes).
//
// Each edit is a text transformer of a shape applied to the child's own text, in which the
// child is the first `sp`; a child that is not an `sp` (a picture, a table frame, a nested
// group) is left as it is with count 0, and so is an index that matches nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/error.hpp"
#include "package/edit_frame.hpp"

namespace varnex {

// A text transformer applied to one shape's own text (the shape is its first `sp`).
using ShapeTextEdit = std::function<Result<SlideRewrite>(std::string_view shape_xml)>;

// The edit on one child element's text (its start tag first), when that child is an `sp`.
Result<SlideRewrite> edit_group_child_shape_text(std::string_view child_xml, const ShapeTextEdit& edit);

// The same on the child found in the slide; the rest of the slide keeps its bytes.
Result<SlideRewrite> edit_group_shape_child_text_in_slide(std::string_view slide_xml, std::uint64_t group_index,
                                                          std::uint64_t child_index, const ShapeTextEdit& edit);

// The child's paragraphs replaced by those of `text` (set_shape_text_at_index_in_slide).
Result<SlideRewrite> set_group_shape_child_text_in_slide(std::string_view slide_xml, std::uint64_t group_index,
                                                         std::uint64_t child_index, std::string_view text);
// The text of one of the child's paragraphs (set_shape_paragraph_text_at_index_in_slide).
Result<SlideRewrite> set_group_shape_child_paragraph_text_in_slide(std::string_view slide_xml,
                                                                   std::uint64_t group_index,
                                                                   std::uint64_t child_index,
                                                                   std::uint64_t paragraph_index,
                                                                   std::string_view text);
// The text of one run of one of the child's paragraphs (set_shape_paragraph_run_text_in_slide).
Result<SlideRewrite> set_group_shape_child_run_text_in_slide(std::string_view slide_xml, std::uint64_t group_index,
                                                             std::uint64_t child_index, std::uint64_t paragraph_index,
                                                             std::uint64_t run_index, std::string_view text);

}  // namespace varnex
