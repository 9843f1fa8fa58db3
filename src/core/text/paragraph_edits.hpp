// Text added to the paragraphs of a shape, and the text of one run of a paragraph: the text
// transformers that only an edit batch applies.
//
// They address shapes and paragraphs as the text setters do: the k-th `sp` start tag of the
// slide (document order, groups included), then the k-th paragraph inside it (a start or
// self-closing `p`; a self-closing one is expanded when something goes into it). An index that
// matches nothing leaves the slide as it is with count 0. New markup comes from the text body
// writer, so a character XML cannot hold is refused as invalid input. Xml text decode error
// "unexpected end of XML while rewriting text body" when the slide ends inside the target.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.hpp"
#include "package/edit_frame.hpp"

namespace varnex {

// The paragraphs of `text` (a line feed starts a paragraph, U+000B breaks a line) after the last
// paragraph of the shape's text body. A shape without a text body gets one, `bodyPr` and
// `lstStyle` then the paragraphs, where the schema places it: before the shape's extension list,
// else last. The count is 1 when paragraphs were added.
Result<SlideRewrite> append_shape_paragraph_text_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                          std::string_view text);

// A run holding `text` at the end of the paragraph: after its last run, break or field, before
// its `endParaRPr`. A run cannot end a paragraph, so a line feed in `text` breaks the line as
// U+000B does (an `a:br` between runs). The count is 1 when the run was added.
Result<SlideRewrite> append_shape_text_run_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                    std::uint64_t paragraph_index, std::string_view text);

// An `a:br` with `run_slot` runs of the paragraph before it, runs counted as the slide summaries
// count them (every `r` inside the paragraph): just before the run at that index (before the
// paragraph's child that holds it), or where append_shape_text_run_in_slide puts a run when
// `run_slot` is the number of runs. It carries a copy of the `rPr` of the run before it, else of
// the run after it, as PowerPoint writes breaks, so the new line keeps its height; a plain
// `a:br` when that run has none. A slot past the last run changes nothing (count 0).
Result<SlideRewrite> insert_shape_paragraph_line_break_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                                std::uint64_t paragraph_index, std::uint64_t run_slot);

// The `run_index`-th run inside the paragraph (start or self-closing `r`) gets `text` as
// replace_text_run_at_index_in_slide gives a run its text: properties kept, a self-closing run
// expanded, U+000B breaking the run. The count is 1 when the run exists.
Result<SlideRewrite> set_shape_paragraph_run_text_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                           std::uint64_t paragraph_index, std::uint64_t run_index,
                                                           std::string_view text);

}  // namespace varnex
