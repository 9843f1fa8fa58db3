// Run formatting: the character properties of runs (`a:rPr`), edited in place through the
// property element editor, and the checks of the values a formatting patch may carry.
//
// Runs are counted as the text setters count them: every start or self-closing tag with local
// name `r` in the slide, in document order. A run index that matches nothing leaves the slide
// unchanged with a count of 0; each run found counts 1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.hpp"
#include "package/edit_frame.hpp"
#include "text/property_elements.hpp"
#include "text/text_xml_helpers.hpp"

namespace varnex {

// A run's `a:rPr` has the schema type of a paragraph's `a:defRPr`, so one patch serves both
// (the fill type and language are used for defaults, but apply to a run alike).
using RunFormattingPatch = ParagraphFontPatch;

// `sz` in hundredths of a point, as the schema bounds it.
inline constexpr std::int64_t kMinFontSize = 100;
inline constexpr std::int64_t kMaxFontSize = 400000;

// Invalid input naming the setting and its value, for a value the schema cannot hold:
// "font size {} EMU is outside the range 100 to 400000 hundredths of a point" (the size
// becomes EMU / 127, truncated), "color \"{}\" is not six hexadecimal digits", "font name must
// not be empty", "fill type \"{}\" is not one of solid, background", "language must not be
// empty".
Status check_character_patch(const ParagraphFontPatch& patch);

// The patch as an edit of a character properties element (`local_name` "rPr" or "defRPr"):
// b ("1"/"0"), i, u ("sng"/"none"), sz and lang set or removed; a colour replaces any fill by
// `solidFill/srgbClr` (upper-cased); without a colour, the fill type "solid" keeps a solid fill
// or writes an empty one, "background" writes `noFill`, none removes the fill, and a cleared
// colour removes it too; a font name replaces `latin` by one naming only that typeface (the old
// face's panose, pitchFamily and charset go with it), none removes `latin`. The patch is
// assumed checked.
PropertyEdit character_properties_edit(const ParagraphFontPatch& patch, std::string_view local_name);

struct RunFormattingTarget {
    std::uint64_t run_index = 0;
    RunFormattingPatch patch = {};
};

// Applies each patch to its run's `a:rPr` in one pass: an existing element keeps everything the
// patch does not name, a missing one is created first in the run (a self-closing run is
// expanded) when the patch sets something. Every patch is checked first (check_character_patch);
// invalid input "target run has an active formatting patch" for a run given twice.
Result<SlideRewrite> set_text_run_formatting_batch_in_slide(std::string_view slide_xml,
                                                            std::span<const RunFormattingTarget> targets);

// One attribute of the run's `a:rPr` as its text: `b` or `i` with "1" or "0", `sz` with a whole
// number of hundredths of a point from 100 to 400000; none removes it. Invalid input
// "{attribute} value \"{}\" is not 1 or 0", "sz value \"{}\" is not a whole number from 100 to
// 400000", "unsupported run attribute: {}".
Result<SlideRewrite> set_text_run_optional_attribute_at_index_in_slide(std::string_view slide_xml,
                                                                       std::uint64_t run_index,
                                                                       std::string_view attribute,
                                                                       std::optional<std::string_view> value);
// `u`: true writes "sng", false "none", none removes it.
Result<SlideRewrite> set_text_run_underline_at_index_in_slide(std::string_view slide_xml, std::uint64_t run_index,
                                                              std::optional<bool> underline);
// The typeface of the run's `a:latin`; none removes `a:latin`.
Result<SlideRewrite> set_text_run_font_name_at_index_in_slide(std::string_view slide_xml, std::uint64_t run_index,
                                                              std::optional<std::string_view> name);

}  // namespace varnex
