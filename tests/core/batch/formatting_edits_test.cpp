// The formatting operations of a batch: how their fields reach the transformers, the checks of
// their values before anything is read, and runs of consecutive run formatting edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/slide_edits.hpp"
#include "support/fragments.hpp"

namespace varnex {
namespace {

using testing::expect_error;
using testing::slide;
using testing::sp;

// Points at each operation in place, so the vector must outlive the call; element-wise mode is
// used unless a test asks otherwise.
Result<SlideEditsResult> apply_edits(std::string_view xml, const std::vector<EditOperation>& operations,
                               SlideEditMode mode = SlideEditMode::ElementWise) {
    std::vector<const EditOperation*> pointers;
    for (const auto& operation : operations) pointers.push_back(&operation);
    return apply_slide_edit_operations(xml, pointers, mode);
}

// Two shapes: the first has runs a and b in one paragraph plus an empty paragraph, and the second
// has run c. Run indices count runs across the slide in order, so run 2 is c in the second shape,
// as the expected text below shows.
const std::string kSlide = slide(
    sp("<p:txBody><a:bodyPr wrap='square'/><a:p><a:pPr algn='ctr'/><a:r><a:rPr lang='en-US' b='1'/><a:t>a</a:t></a:r>"
       "<a:r><a:t>b</a:t></a:r></a:p><a:p/></p:txBody>") +
    sp("<p:txBody><a:p><a:r><a:t>c</a:t></a:r></a:p></p:txBody>"));

// Only the run index and font are given; every other field keeps its default.
SetTextRunFormatting formatting(std::uint64_t run, FontFields font) {
    return SetTextRunFormatting{.run_index = run, .font = std::move(font)};
}

TEST(FormattingEdits, FlagsChooseWhatChangesAndNullRemoves) {
    // Each edit covers a different kind of change, and the expected slide below shows every one of
    // them applied.
    const std::vector<EditOperation> operations = {
        // Only the flagged fields count: the unflagged size and name are ignored.
        formatting(0, {.set_bold = true, .bold = std::nullopt, .size = 1, .name = "ignored", .set_color = true,
                       .color = "00ff00"}),
        formatting(1, {.set_italic = true, .italic = true, .set_underline = true, .underline = false}),
        SetTextRunFontSize{.run_index = 2, .size = 2400 * 127},
        SetParagraphProperties{.shape_index = 0, .paragraph_index = 0, .set_alignment = true, .alignment = std::nullopt,
                               .level = 3, .spacing = {.space_after = SpacingEmu{76200}}},
        SetParagraphProperties{.shape_index = 0, .paragraph_index = 1, .set_level = true, .level = 2},
        SetParagraphFontProperties{.shape_index = 1, .paragraph_index = 0, .font = {.set_name = true, .name = "Arial"},
                                   .set_fill_type = true, .fill_type = "background", .set_language = false,
                                   .language_id = ""},
        SetTextFrameProperties{.shape_index = 0, .properties = {.set_word_wrap = true, .word_wrap = std::nullopt,
                                                                .set_vertical_anchor = false, .vertical_anchor = "bad",
                                                                .set_auto_size = true, .auto_size = "shape",
                                                                .margins = {{"left", 0}, {"bottom", -91440}}}},
    };
    // Sizes and spacing given in EMU come out in hundredths of a point, 127 EMU each: 2400 * 127
    // gives sz="2400" and 76200 gives spcPts 600. A flagged null alignment, bold or wrap removes
    // the attribute, the color is written in upper case, and the unflagged level 3 leaves no lvl.
    const std::string expected = slide(
        sp("<p:txBody><a:bodyPr lIns=\"0\" bIns=\"-91440\"><a:spAutoFit/></a:bodyPr><a:p><a:pPr><a:spcAft>"
           "<a:spcPts val=\"600\"/></a:spcAft></a:pPr><a:r><a:rPr lang=\"en-US\"><a:solidFill><a:srgbClr val=\"00FF00\"/>"
           "</a:solidFill></a:rPr><a:t>a</a:t></a:r><a:r><a:rPr i=\"1\" u=\"none\"/><a:t>b</a:t></a:r></a:p>"
           "<a:p><a:pPr lvl=\"2\"/></a:p></p:txBody>") +
        sp("<p:txBody><a:p><a:pPr><a:defRPr><a:noFill/><a:latin typeface=\"Arial\"/></a:defRPr></a:pPr><a:r>"
           "<a:rPr sz=\"2400\"/><a:t>c</a:t></a:r></a:p></p:txBody>"));
    // Both modes must produce the same slide and count every edit once.
    for (const SlideEditMode mode : {SlideEditMode::ElementWise, SlideEditMode::WholeSlide}) {
        const auto result = apply_edits(kSlide, operations, mode);
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(result->xml, expected);
        EXPECT_EQ(result->count, operations.size());
    }
}

TEST(FormattingEdits, ARunGetsOnePatchPerRunOfConsecutiveFormattingEdits) {
    const auto bold = formatting(1, {.set_bold = true, .bold = true});
    const auto italic = formatting(1, {.set_italic = true, .italic = true});
    // Bold and then italic on run 1, with a run formatting edit for run 0 in between that sets no
    // flag, are refused.
    expect_error(apply_edits(kSlide, {bold, formatting(0, {}), italic}), ErrorKind::InvalidInput,
                 "target run has an active formatting patch");
    // Split by another edit, or by a single-property edit, the same run is patched twice in turn.
    for (const EditOperation& between : {EditOperation(SetTextRunBold{.run_index = 1, .bold = false}),
                                          EditOperation(ReplaceTextRun{.run_index = 0, .replacement = "x"})}) {
        // Both changes reach run b: a bold attribute is present, and italic sits on the rPr just
        // before b's text.
        const auto result = apply_edits(kSlide, {bold, between, italic});
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_NE(result->xml.find("<a:rPr b=\""), std::string::npos);
        EXPECT_NE(result->xml.find("i=\"1\"/><a:t>b</a:t>"), std::string::npos);
    }
}

TEST(FormattingEdits, ValuesAreCheckedBeforeAnythingIsRead) {
    // Every case aims at run 99 or shape 9, which the slide lacks. So the value error can only
    // come first if values are checked before the target is looked up: -127 EMU is one hundredth
    // of a point below 0, and 2147483648 is one past the largest margin.
    const struct {
        EditOperation operation;
        std::string_view message;
    } cases[] = {
        {SetTextRunFontSize{.run_index = 99, .size = 100},
         "font size 100 EMU is outside the range 100 to 400000 hundredths of a point"},
        {formatting(99, {.set_color = true, .color = "red"}), "color \"red\" is not six hexadecimal digits"},
        {SetTextRunFontName{.run_index = 99, .name = ""}, "font name must not be empty"},
        {SetParagraphProperties{.shape_index = 9, .set_alignment = true, .alignment = "center"},
         "alignment \"center\" is not one of l, ctr, r, just, justLow, dist, thaiDist"},
        {SetParagraphProperties{.shape_index = 9, .set_level = true, .level = 9},
         "paragraph level 9 is outside the range 0 to 8"},
        {SetParagraphProperties{.shape_index = 9, .spacing = {.line_spacing = SpacingMultiple{132.5}}},
         "line spacing multiple 132.5 is outside the range 0 to 132"},
        {SetParagraphProperties{.shape_index = 9, .spacing = {.space_before = SpacingEmu{-127}}},
         "space before -127 EMU is outside the range 0 to 158400 hundredths of a point"},
        {SetParagraphFontProperties{.shape_index = 9, .set_fill_type = true, .fill_type = "gradient"},
         "fill type \"gradient\" is not one of solid, background"},
        {SetParagraphFontProperties{.shape_index = 9, .set_language = true, .language_id = ""},
         "language must not be empty"},
        {SetTextFrameProperties{.shape_index = 9, .properties = {.set_word_wrap = true, .word_wrap = "wrap"}},
         "word wrap \"wrap\" is not one of none, square"},
        {SetTextFrameProperties{.shape_index = 9, .properties = {.set_vertical_anchor = true, .vertical_anchor = "top"}},
         "vertical anchor \"top\" is not one of t, ctr, b, just, dist"},
        {SetTextFrameProperties{.shape_index = 9, .properties = {.set_auto_size = true, .auto_size = "fit"}},
         "auto size \"fit\" is not one of none, normal, shape, text_to_fit_shape, shape_to_fit_text"},
        {SetTextFrameProperties{.shape_index = 9, .properties = {.margins = {{"inner", 0}}}},
         "margin \"inner\" is not one of left, top, right, bottom"},
        {SetTextFrameProperties{.shape_index = 9, .properties = {.margins = {{"top", 2147483648}}}},
         "margin top 2147483648 EMU is outside the range -2147483648 to 2147483647"},
    };
    for (const auto& c : cases) {
        expect_error(check_edit_values(c.operation), ErrorKind::InvalidInput, c.message);
        // Even text that is not XML at all gives the value error, so the check runs before the
        // slide is parsed.
        expect_error(apply_edits("<not a slide", {c.operation}), ErrorKind::InvalidInput, c.message);
    }
}

// The sequences mix run, paragraph, frame and text edits, including a replacement with a line
// break and repeated targets. Element-wise application must match whole-slide passes in both text
// and count.
TEST(FormattingEdits, ElementByElementGivesWhatWholeSlidePassesGive) {
    const std::vector<std::vector<EditOperation>> sequences = {
        {formatting(2, {.set_size = true, .size = 1800 * 127}), SetShapeText{.shape_index = 0, .replacement = "x\ny"},
         formatting(1, {.set_bold = true, .bold = true}), formatting(2, {.set_name = true, .name = "B"})},
        {SetTextFrameProperties{.shape_index = 1, .properties = {.set_auto_size = true, .auto_size = "none"}},
         SetParagraphProperties{.shape_index = 1, .paragraph_index = 0, .set_alignment = true, .alignment = "r"},
         ReplaceTextRun{.run_index = 2, .replacement = "run"}, SetTextRunItalic{.run_index = 2, .italic = true},
         SetParagraphFontProperties{.shape_index = 0, .paragraph_index = 1, .font = {.set_bold = true, .bold = true}}},
    };
    for (const auto& sequence : sequences) {
        const auto element_wise = apply_edits(kSlide, sequence);
        const auto whole = apply_edits(kSlide, sequence, SlideEditMode::WholeSlide);
        // Both must succeed before their results are compared.
        ASSERT_TRUE(element_wise && whole);
        EXPECT_EQ(element_wise->xml, whole->xml);
        EXPECT_EQ(element_wise->count, whole->count);
    }
}

}  // namespace
}  // namespace varnex
