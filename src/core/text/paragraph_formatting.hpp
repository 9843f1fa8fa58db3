// Paragraph and text frame formatting of a shape: a paragraph's `a:pPr` (alignment, level,
// spacing) and its default run properties `a:pPr/a:defRPr`, and the text body's `a:bodyPr`
// (wrap, anchor, autofit, insets), each edited in place through the property element editor.
//
// The shape is the `shape_index`-th `sp` start tag of the slide (groups included, as the text
// setters count); its paragraphs are the start and self-closing tags with local name `p` inside
// it (a self-closing paragraph is expanded to hold a new `a:pPr`), its text body the first
// `txBody`. An index that matches nothing, or a shape without a text body, leaves the slide
// unchanged with a count of 0; the paragraph or body found counts 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "package/edit_frame.hpp"
#include "text/text_xml_helpers.hpp"

namespace varnex {

struct ParagraphPropertiesPatch {
    PatchSetting<std::string> alignment = {};  // l, ctr, r, just, justLow, dist, thaiDist
    std::optional<std::uint64_t> level = {};   // 0 to 8; 0 removes `lvl`
    SpacingPatch spacing = {};                 // an amount becomes a:spcPts, a multiple a:spcPct
};

// Invalid input naming the setting and its value: "alignment \"{}\" is not one of l, ctr, r,
// just, justLow, dist, thaiDist", "paragraph level {} is outside the range 0 to 8", "{spacing}
// {} EMU is outside the range 0 to 158400 hundredths of a point", "{spacing} multiple {} is
// outside the range 0 to 132" (spacing: "line spacing", "space before", "space after").
Status check_paragraph_properties_patch(const ParagraphPropertiesPatch& patch);

// The paragraph's `a:pPr` (created first in the paragraph when missing): `algn` and `lvl` set
// or removed, `a:lnSpc`, `a:spcBef`, `a:spcAft` replaced or removed (cleared).
Result<SlideRewrite> set_shape_paragraph_properties_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                             std::uint64_t paragraph_index,
                                                             const ParagraphPropertiesPatch& patch);

// The paragraph's `a:pPr/a:defRPr` (created where the schema puts it: after the spacing,
// bullets and tab stops, before `a:extLst`), edited as run properties are
// (character_properties_edit). Checked first (check_character_patch).
Result<SlideRewrite> set_shape_paragraph_font_properties_in_slide(std::string_view slide_xml,
                                                                  std::uint64_t shape_index,
                                                                  std::uint64_t paragraph_index,
                                                                  const ParagraphFontPatch& patch);

struct TextFramePatch {
    PatchSetting<std::string> word_wrap = {};        // none, square -> `wrap`
    PatchSetting<std::string> vertical_anchor = {};  // t, ctr, b, just, dist -> `anchor`
    // none -> a:noAutofit, normal (or text_to_fit_shape) -> a:normAutofit, shape (or
    // shape_to_fit_text) -> a:spAutoFit
    PatchSetting<std::string> auto_size = {};
    // left, top, right, bottom -> lIns, tIns, rIns, bIns, in EMU
    std::vector<std::pair<std::string, std::int64_t>> margins = {};
};

// Invalid input naming the setting and its value: "word wrap \"{}\" is not one of none,
// square", "vertical anchor \"{}\" is not one of t, ctr, b, just, dist", "auto size \"{}\" is
// not one of none, normal, shape, text_to_fit_shape, shape_to_fit_text", "margin \"{}\" is not
// one of left, top, right, bottom", "margin {} {} EMU is outside the range -2147483648 to
// 2147483647".
Status check_text_frame_patch(const TextFramePatch& patch);

// The shape's `a:bodyPr` (created first in its text body when missing): `wrap`, `anchor` and
// the insets set or removed; the autofit choice replaced (the same choice already there stays
// as it is, with its font scale) or removed.
Result<SlideRewrite> set_text_frame_properties_in_slide(std::string_view slide_xml, std::uint64_t shape_index,
                                                        const TextFramePatch& patch);

}  // namespace varnex
