/*
 * Tests three property patches on one paragraph or text body: paragraph alignment, level and
 * spacing; the paragraph's default run font; and the text frame's a:bodyPr. Each case compares the
 * whole slide as an exact string. Existing attributes are edited in place and new ones are
 * appended in a fixed order, while new child elements go to their place in the schema sequence
 * next to existing siblings. Values are checked against the schema ranges and rejected with
 * InvalidInput. Shapes and paragraphs are addressed the same way as in the text edit tests.
 */
#include "text/paragraph_formatting.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fragments.hpp"
#include "support/patches.hpp"

namespace varnex {
namespace {

using testing::expect_error;
using testing::set;
using testing::slide;
using testing::sp;

// A cleared setting removes the attribute or element, whereas a setting left out leaves it alone.
const PatchSetting<std::string> kCleared = testing::cleared<std::string>();

// Adds no a:bodyPr, so the cases decide whether there is one.
std::string body(std::string_view content) { return sp("<p:txBody>" + std::string(content) + "</p:txBody>"); }

TEST(ParagraphProperties, AlignmentLevelAndSpacingAreEditedInPlace) {
    const ParagraphPropertiesPatch centred_level_spacing{
        .alignment = set<std::string>("ctr"),
        .level = 2,
        .spacing = {.space_before = SpacingSetting::from_emu(76200), .line_spacing = SpacingSetting::from_multiple(1.5)}};
    const ParagraphPropertiesPatch removals{
        .alignment = kCleared, .level = 0, .spacing = {.space_after = SpacingSetting::clear()}};
    const struct {
        std::string_view before;
        const ParagraphPropertiesPatch& patch;
        std::string_view after;
    } cases[] = {
        // Indents, bullets and the old spacing's neighbours stay; the spacing is replaced in place.
        {"<a:p><a:pPr marL=\"342900\" indent=\"-342900\" algn=\"l\"><a:lnSpc><a:spcPts val=\"1\"/></a:lnSpc>"
         "<a:spcAft><a:spcPts val=\"2\"/></a:spcAft><a:buFont typeface=\"Arial\"/><a:buChar char=\"&#8226;\"/></a:pPr>"
         "<a:r><a:t>x</a:t></a:r></a:p>",
         centred_level_spacing,
         "<a:p><a:pPr marL=\"342900\" indent=\"-342900\" algn=\"ctr\" lvl=\"2\"><a:lnSpc><a:spcPct val=\"150000\"/>"
         "</a:lnSpc><a:spcBef><a:spcPts val=\"600\"/></a:spcBef><a:spcAft><a:spcPts val=\"2\"/></a:spcAft>"
         "<a:buFont typeface=\"Arial\"/><a:buChar char=\"&#8226;\"/></a:pPr><a:r><a:t>x</a:t></a:r></a:p>"},
        // Missing: first in the paragraph; a self-closing paragraph is expanded.
        {"<a:p><a:r><a:t>x</a:t></a:r><a:endParaRPr lang=\"en-US\"/></a:p>", centred_level_spacing,
         "<a:p><a:pPr algn=\"ctr\" lvl=\"2\"><a:lnSpc><a:spcPct val=\"150000\"/></a:lnSpc><a:spcBef>"
         "<a:spcPts val=\"600\"/></a:spcBef></a:pPr><a:r><a:t>x</a:t></a:r><a:endParaRPr lang=\"en-US\"/></a:p>"},
        {"<a:p/>", centred_level_spacing,
         "<a:p><a:pPr algn=\"ctr\" lvl=\"2\"><a:lnSpc><a:spcPct val=\"150000\"/></a:lnSpc><a:spcBef>"
         "<a:spcPts val=\"600\"/></a:spcBef></a:pPr></a:p>"},
        {"<a:p><a:pPr algn=\"r\" lvl=\"1\" rtl=\"0\"><a:spcAft><a:spcPct val=\"0\"/></a:spcAft></a:pPr></a:p>", removals,
         "<a:p><a:pPr rtl=\"0\"></a:pPr></a:p>"},
        {"<a:p/>", removals, "<a:p/>"},  // nothing to remove, nothing created
    };
    // The count is 1 in every case, including the last one, which changes nothing: it reports the
    // paragraph that was found, not whether anything changed.
    for (const auto& c : cases) {
        const std::string xml = slide(body(std::string("<a:bodyPr/>") + std::string(c.before)));
        const auto result = set_shape_paragraph_properties_in_slide(xml, 0, 0, c.patch);
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(result->xml, slide(body(std::string("<a:bodyPr/>") + std::string(c.after))));
        EXPECT_EQ(result->count, 1u);
    }
}

// The picture's body is ignored, the shape inside the group is shape 1, and its second paragraph,
// the self-closing one, gains a self-closing a:pPr.
TEST(ParagraphProperties, ShapesAndParagraphsAreCountedAsTheTextSettersCountThem) {
    // A picture is not counted; a shape inside a group is; a self-closing paragraph is a paragraph.
    const std::string xml = slide("<p:pic><p:txBody><a:p/></p:txBody></p:pic>" + body("<a:p/>") +
                                  "<p:grpSp>" + body("<a:p><a:r/></a:p><a:p/><a:p></a:p>") + "</p:grpSp>");
    const ParagraphPropertiesPatch right{.alignment = set<std::string>("r")};
    const auto result = set_shape_paragraph_properties_in_slide(xml, 1, 1, right);
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->xml, slide("<p:pic><p:txBody><a:p/></p:txBody></p:pic>" + body("<a:p/>") + "<p:grpSp>" +
                                 body("<a:p><a:r/></a:p><a:p><a:pPr algn=\"r\"/></a:p><a:p></a:p>") + "</p:grpSp>"));
    // The addresses are paragraph 3 of three, shape 2 of two, and paragraph 1 of a one-paragraph
    // shape; each succeeds with a count of 0.
    for (const auto [shape, paragraph] : {std::pair{1, 3}, std::pair{2, 0}, std::pair{0, 1}}) {
        const auto untouched = set_shape_paragraph_properties_in_slide(xml, shape, paragraph, right);
        ASSERT_TRUE(untouched);
        EXPECT_EQ(untouched->xml, xml);
        EXPECT_EQ(untouched->count, 0u);
    }
}

// The XML passed is "<not xml", yet the error is about the value, so the patch is rejected before
// the slide is read.
TEST(ParagraphProperties, ValuesOutsideTheSchemaAreRefused) {
    const auto spacing = [](SpacingSetting before) {
        return ParagraphPropertiesPatch{.spacing = {.space_before = before}};
    };
    // The largest value is 158400 * 127 = 20116800 EMU. Adding 64 gives 158400.504 hundredths,
    // which rounds to 158401 and is out of range; -64 gives -0.504, which rounds to -1.
    const std::pair<ParagraphPropertiesPatch, std::string_view> cases[] = {
        {{.alignment = set<std::string>("left")}, "alignment \"left\" is not one of l, ctr, r, just, justLow, dist, thaiDist"},
        {{.level = 9}, "paragraph level 9 is outside the range 0 to 8"},
        {spacing(SpacingSetting::from_emu(158400 * 127 + 64)),
         "space before 20116864 EMU is outside the range 0 to 158400 hundredths of a point"},
        {spacing(SpacingSetting::from_emu(-64)), "space before -64 EMU is outside the range 0 to 158400 hundredths of a point"},
        {spacing(SpacingSetting::from_multiple(-0.01)), "space before multiple -0.01 is outside the range 0 to 132"},
    };
    for (const auto& [patch, message] : cases)
        expect_error(set_shape_paragraph_properties_in_slide("<not xml", 0, 0, patch), ErrorKind::InvalidInput, message);
    // The edges: what rounds into the range passes.
    for (const ParagraphPropertiesPatch& patch :
         {spacing(SpacingSetting::from_emu(158400 * 127 + 63)), spacing(SpacingSetting::from_emu(-63)),
          spacing(SpacingSetting::from_multiple(132.000004)), ParagraphPropertiesPatch{.level = 8}})
        EXPECT_TRUE(check_paragraph_properties_patch(patch));
}

// a:defRPr goes after a:buNone and a:tabLst but before a:extLst, and an a:pPr is created first in
// the paragraph when there is none. Bold becomes b="1", and the fill element comes before a:latin.
TEST(ParagraphFontProperties, DefaultRunPropertiesGoInPlaceInsideTheParagraphProperties) {
    const ParagraphFontPatch bold_background_font{.bold = set(true), .font_name = set<std::string>("Georgia"),
                                                  .fill_type = set<std::string>("background")};
    const ParagraphFontPatch solid_language{.language = set<std::string>("de-DE"), .fill_type = set<std::string>("solid")};
    const ParagraphFontPatch cleared_fill{.color = kCleared};
    const struct {
        std::string_view before;
        const ParagraphFontPatch& patch;
        std::string_view after;
    } cases[] = {
        {"<a:p><a:pPr><a:buNone/><a:tabLst/><a:extLst><a:ext uri=\"u\"/></a:extLst></a:pPr></a:p>",
         bold_background_font,
         "<a:p><a:pPr><a:buNone/><a:tabLst/><a:defRPr b=\"1\"><a:noFill/><a:latin typeface=\"Georgia\"/></a:defRPr>"
         "<a:extLst><a:ext uri=\"u\"/></a:extLst></a:pPr></a:p>"},
        {"<a:p><a:r><a:t>x</a:t></a:r></a:p>", bold_background_font,
         "<a:p><a:pPr><a:defRPr b=\"1\"><a:noFill/><a:latin typeface=\"Georgia\"/></a:defRPr></a:pPr>"
         "<a:r><a:t>x</a:t></a:r></a:p>"},
        // A solid fill already there is the fill asked for: its colour stays.
        {"<a:p><a:pPr algn=\"ctr\"><a:defRPr sz=\"1200\"><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>"
         "</a:defRPr></a:pPr></a:p>",
         solid_language,
         "<a:p><a:pPr algn=\"ctr\"><a:defRPr sz=\"1200\" lang=\"de-DE\"><a:solidFill><a:schemeClr val=\"accent1\"/>"
         "</a:solidFill></a:defRPr></a:pPr></a:p>"},
        {"<a:p><a:pPr/></a:p>", solid_language, "<a:p><a:pPr><a:defRPr lang=\"de-DE\"><a:solidFill/></a:defRPr></a:pPr></a:p>"},
        {"<a:p><a:pPr><a:defRPr><a:pattFill/><a:latin typeface=\"X\"/></a:defRPr></a:pPr></a:p>", cleared_fill,
         "<a:p><a:pPr><a:defRPr><a:latin typeface=\"X\"/></a:defRPr></a:pPr></a:p>"},
        {"<a:p/>", cleared_fill, "<a:p/>"},
    };
    for (const auto& c : cases) {
        const auto result = set_shape_paragraph_font_properties_in_slide(slide(body(c.before)), 0, 0, c.patch);
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(result->xml, slide(body(c.after)));
    }
    // Only solid and background are accepted as fill types.
    expect_error(set_shape_paragraph_font_properties_in_slide(slide(body("<a:p/>")), 0, 0,
                                                              {.fill_type = set<std::string>("pattern")}),
                 ErrorKind::InvalidInput, "fill type \"pattern\" is not one of solid, background");
}

// Margins are applied in list order, so the later left value 91440 wins over 0 and replaces
// lIns="1" in place. a:spAutoFit takes the place of a:normAutofit between a:prstTxWarp and
// a:scene3d. New attributes follow in the order wrap, anchor, margins.
TEST(TextFrameProperties, BodyPropertiesAreEditedInPlaceOrCreatedFirstInTheBody) {
    const TextFramePatch square_bottom_shape{.word_wrap = set<std::string>("square"),
                                             .vertical_anchor = set<std::string>("b"),
                                             .auto_size = set<std::string>("shape_to_fit_text"),
                                             .margins = {{"left", 0}, {"top", 45720}, {"left", 91440}}};
    // Clearing auto_size removes any autofit element, a:noAutofit included, and keeps the other
    // children such as a:extLst.
    const TextFramePatch removals{.word_wrap = kCleared, .vertical_anchor = kCleared, .auto_size = kCleared};
    const struct {
        std::string_view before;
        const TextFramePatch& patch;
        std::string_view after;
    } cases[] = {
        {"<a:bodyPr rot=\"0\" wrap=\"none\" lIns=\"1\" rtlCol=\"0\"><a:prstTxWarp prst=\"textNoShape\"/><a:normAutofit "
         "fontScale=\"90000\"/><a:scene3d/></a:bodyPr><a:lstStyle/><a:p/>",
         square_bottom_shape,
         "<a:bodyPr rot=\"0\" wrap=\"square\" lIns=\"91440\" rtlCol=\"0\" anchor=\"b\" tIns=\"45720\">"
         "<a:prstTxWarp prst=\"textNoShape\"/><a:spAutoFit/><a:scene3d/></a:bodyPr><a:lstStyle/><a:p/>"},
        {"<a:bodyPr/><a:p/>", square_bottom_shape,
         "<a:bodyPr wrap=\"square\" anchor=\"b\" lIns=\"91440\" tIns=\"45720\"><a:spAutoFit/></a:bodyPr><a:p/>"},
        {"<a:lstStyle/><a:p/>", square_bottom_shape,
         "<a:bodyPr wrap=\"square\" anchor=\"b\" lIns=\"91440\" tIns=\"45720\"><a:spAutoFit/></a:bodyPr><a:lstStyle/><a:p/>"},
        {"<a:bodyPr wrap=\"none\" anchor=\"ctr\"><a:noAutofit/><a:extLst/></a:bodyPr><a:p/>", removals,
         "<a:bodyPr><a:extLst/></a:bodyPr><a:p/>"},
        {"<a:p/>", removals, "<a:p/>"},
    };
    // The count is 1 even for the body without a:bodyPr, where the removals create nothing.
    for (const auto& c : cases) {
        const auto result = set_text_frame_properties_in_slide(slide(body(c.before)), 0, c.patch);
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(result->xml, slide(body(c.after)));
        EXPECT_EQ(result->count, 1u);
    }
    // A self-closing body gains a:bodyPr with the DrawingML prefix; a shape without a body is left alone.
    const auto empty_body = set_text_frame_properties_in_slide(slide(sp("<p:txBody/>")), 0, {.word_wrap = set<std::string>("none")});
    ASSERT_TRUE(empty_body);
    EXPECT_EQ(empty_body->xml, slide(sp("<p:txBody><a:bodyPr wrap=\"none\"/></p:txBody>")));
    const std::string line = slide(sp("<p:spPr/>"));
    // A shape with no txBody is left unchanged and reports a count of 0, not an error.
    const auto no_body = set_text_frame_properties_in_slide(line, 0, square_bottom_shape);
    ASSERT_TRUE(no_body);
    EXPECT_EQ(no_body->xml, line);
    EXPECT_EQ(no_body->count, 0u);
}

}  // namespace
}  // namespace varnex
