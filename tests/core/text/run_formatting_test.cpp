/*
 * Tests run formatting on slides: set_text_run_formatting_batch_in_slide applies a
 * RunFormattingPatch to each targeted run, where runs are numbered across the whole slide. Its
 * single-property wrappers behave as one-field patches. Patches are checked by
 * check_character_patch before the slide is read, and results report the rewritten XML and how
 * many targets found a run. Slides are built with the shared `slide` and `sp` fragments, and
 * `runs` places the given runs in one paragraph of one shape.
 */
#include "text/run_formatting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fragments.hpp"
#include "support/patches.hpp"

namespace varnex {
namespace {

using testing::cleared;
using testing::expect_error;
using testing::set;
using testing::slide;
using testing::sp;

// A shape whose paragraph holds the given runs.
std::string runs(std::string_view content) {
    // The body carries an empty `a:bodyPr` ahead of the paragraph, so every slide the tests
    // compare has the same shape around the runs.
    return slide(sp("<p:txBody><a:bodyPr/><a:p>" + std::string(content) + "</a:p></p:txBody>"));
}

// Each RunFormattingTarget pairs a slide-wide run index with the patch to apply to that run.
Result<SlideRewrite> format(std::string_view xml, std::vector<RunFormattingTarget> targets) {
    return set_text_run_formatting_batch_in_slide(xml, targets);
}

TEST(RunFormatting, EditsTheRunPropertiesInPlace) {
    // Font sizes are given in EMU and written as `sz` in hundredths of a point at 127 EMU each:
    // 2540 * 127 = 322580 EMU becomes sz="2540". The colour "ff00aa" comes out upper-cased as
    // FF00AA.
    const RunFormattingPatch bold_size_colour_font{.bold = set(true), .font_size = set<std::int64_t>(2540 * 127),
                                                   .font_name = set<std::string>("Arial"),
                                                   .color = set<std::string>("ff00aa")};
    // `cleared` removes a property, while set(false) still writes it, as i="0", so clearing and
    // setting false differ.
    const RunFormattingPatch removals{.bold = cleared<bool>(), .italic = set(false),
                                      .underline = cleared<UnderlineStyle>(), .font_size = cleared<std::int64_t>(),
                                      .font_name = cleared<std::string>(), .color = cleared<std::string>()};
    // The cases show that a new font replaces `a:latin` with only the typeface, dropping panose,
    // pitchFamily and charset. A new colour replaces the solid fill's content but leaves
    // `a:schemeFill` alone, and new attributes are appended after the existing ones in a fixed
    // order: b, then sz.
    const struct {
        std::string_view before;
        const RunFormattingPatch& patch;
        std::string_view after;
    } cases[] = {
        // Language, hyperlink and the old face's other scripts stay; the fill and face are replaced.
        {"<a:r><a:rPr lang=\"en-US\" b=\"0\" dirty=\"0\"><a:ln/><a:schemeFill/><a:solidFill><a:schemeClr val=\"tx1\"/>"
         "</a:solidFill><a:latin typeface=\"Calibri\" panose=\"020F0502\" pitchFamily=\"34\" charset=\"0\"/>"
         "<a:ea typeface=\"+mn-ea\"/><a:hlinkClick r:id=\"rId3\"/></a:rPr><a:t>x</a:t></a:r>",
         bold_size_colour_font,
         "<a:r><a:rPr lang=\"en-US\" b=\"1\" dirty=\"0\" sz=\"2540\"><a:ln/><a:schemeFill/><a:solidFill>"
         "<a:srgbClr val=\"FF00AA\"/></a:solidFill><a:latin typeface=\"Arial\"/><a:ea typeface=\"+mn-ea\"/>"
         "<a:hlinkClick r:id=\"rId3\"/></a:rPr><a:t>x</a:t></a:r>"},
        // Missing, self-closing, and a run without any child: a:rPr comes first in the run.
        {"<a:r><a:t>x</a:t></a:r>", bold_size_colour_font,
         "<a:r><a:rPr b=\"1\" sz=\"2540\"><a:solidFill><a:srgbClr val=\"FF00AA\"/></a:solidFill>"
         "<a:latin typeface=\"Arial\"/></a:rPr><a:t>x</a:t></a:r>"},
        {"<a:r>\n  <a:rPr lang=\"fr-FR\"/>\n  <a:t>x</a:t></a:r>", bold_size_colour_font,
         "<a:r>\n  <a:rPr lang=\"fr-FR\" b=\"1\" sz=\"2540\"><a:solidFill><a:srgbClr val=\"FF00AA\"/></a:solidFill>"
         "<a:latin typeface=\"Arial\"/></a:rPr>\n  <a:t>x</a:t></a:r>"},
        {"<a:r/>", bold_size_colour_font,
         "<a:r><a:rPr b=\"1\" sz=\"2540\"><a:solidFill><a:srgbClr val=\"FF00AA\"/></a:solidFill>"
         "<a:latin typeface=\"Arial\"/></a:rPr></a:r>"},
        {"<a:r></a:r>", RunFormattingPatch{.italic = set(true)}, "<a:r><a:rPr i=\"1\"/></a:r>"},
        // Clearing removes what is there and creates nothing; false is written as "0".
        {"<a:r><a:rPr b=\"1\" i=\"1\" u=\"sng\" sz=\"900\"><a:gradFill/><a:latin typeface=\"X\"/><a:cs typeface=\"Y\"/>"
         "</a:rPr><a:t>x</a:t></a:r>",
         removals, "<a:r><a:rPr i=\"0\"><a:cs typeface=\"Y\"/></a:rPr><a:t>x</a:t></a:r>"},
        {"<a:r><a:t>x</a:t></a:r>", RunFormattingPatch{.bold = cleared<bool>()}, "<a:r><a:t>x</a:t></a:r>"},
        {"<a:r/>", RunFormattingPatch{.font_name = cleared<std::string>()}, "<a:r/>"},
    };
    // Run 0 is always targeted, and the count stays 1 even where nothing changes, as when bold is
    // cleared on a run with no `a:rPr`. The count therefore measures runs found, not edits made.
    for (const auto& c : cases) {
        const auto result = format(runs(c.before), {{0, c.patch}});
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(result->xml, runs(c.after));
        EXPECT_EQ(result->count, 1u);
    }
}

// Indexes run across shapes and skip `a:fld`. Here run 0 is "a", run 1 is the self-closing run and
// run 2 is "c" in the second shape. Targets may come in any order, and u="none" expands `<a:r/>`
// to hold a new `a:rPr`.
TEST(RunFormatting, RunsAreCountedOverTheSlideAndEachTargetOnce) {
    const std::string xml = slide(sp("<p:txBody><a:p><a:r><a:t>a</a:t></a:r><a:r/></a:p></p:txBody>") +
                                  sp("<p:txBody><a:p><a:fld id='1'/><a:r><a:t>c</a:t></a:r></a:p></p:txBody>"));
    const auto result = format(xml, {{2, {.underline = set(UnderlineStyle::Single)}},
                                     {1, {.underline = set(UnderlineStyle::None)}},
                                     {7, {.bold = set(true)}}});
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->xml, slide(sp("<p:txBody><a:p><a:r><a:t>a</a:t></a:r><a:r><a:rPr u=\"none\"/></a:r></a:p></p:txBody>") +
                                 sp("<p:txBody><a:p><a:fld id='1'/><a:r><a:rPr u=\"sng\"/><a:t>c</a:t></a:r></a:p>"
                                    "</p:txBody>")));
    EXPECT_EQ(result->count, 2u);  // run 7 does not exist
    // Index 1 appears twice, with an empty patch for run 0 between the two, and the whole batch is
    // refused instead of one patch winning.
    expect_error(format(xml, {{1, {.bold = set(true)}}, {0, {}}, {1, {.italic = set(true)}}}), ErrorKind::InvalidInput,
                 "target run has an active formatting patch");
}

// Sizes are converted to hundredths by dropping the remainder: 12699 EMU gives 99 and is refused,
// 12700 gives 100 and passes, and 400000 * 127 + 126 still gives 400000. Error messages quote the
// EMU value as given.
TEST(RunFormatting, ValuesTheSchemaCannotHoldAreRefusedBeforeAnythingIsRead) {
    const struct {
        RunFormattingPatch patch;
        std::string_view message;
    } cases[] = {
        {{.font_size = set<std::int64_t>(100)}, "font size 100 EMU is outside the range 100 to 400000 hundredths of a point"},
        {{.font_size = set<std::int64_t>(12699)}, "font size 12699 EMU is outside the range 100 to 400000 hundredths of a point"},
        {{.font_size = set<std::int64_t>(400001 * 127)},
         "font size 50800127 EMU is outside the range 100 to 400000 hundredths of a point"},
        {{.font_size = set<std::int64_t>(-12700)}, "font size -12700 EMU is outside the range 100 to 400000 hundredths of a point"},
        {{.color = set<std::string>("12345")}, "color \"12345\" is not six hexadecimal digits"},
        {{.color = set<std::string>("12345G")}, "color \"12345G\" is not six hexadecimal digits"},
        {{.color = set<std::string>("#123456")}, "color \"#123456\" is not six hexadecimal digits"},
        {{.font_name = set<std::string>("")}, "font name must not be empty"},
        {{.language = set<std::string>("")}, "language must not be empty"},
        {{.fill_type = set<std::string>("gradient")}, "fill type \"gradient\" is not one of solid, background"},
    };
    // The second check shows validation comes first: "<not xml" would fail to parse and run 5 does
    // not exist, yet the patch error is the one reported.
    for (const auto& c : cases) {
        expect_error(check_character_patch(c.patch), ErrorKind::InvalidInput, c.message);
        // Refused even where no run would take it, and on a slide that is not XML.
        expect_error(format("<not xml", {{5, c.patch}}), ErrorKind::InvalidInput, c.message);
    }
    // Mixed-case hex digits are accepted, and 12700 EMU is exactly the 100 lower bound.
    const RunFormattingPatch edges{.font_size = set<std::int64_t>(12700), .color = set<std::string>("aBcDeF")};
    EXPECT_TRUE(check_character_patch(edges));
    EXPECT_TRUE(check_character_patch({.font_size = set<std::int64_t>(400000 * 127 + 126)}));
}

// Each transformer takes a slide, a run index and one value, and std::nullopt removes the
// property.
TEST(RunFormatting, SinglePropertyTransformersAreOnePropertyPatches) {
    const std::string xml = runs("<a:r><a:rPr lang=\"en-US\" b=\"1\"><a:latin typeface=\"X\" charset=\"0\"/></a:rPr>"
                                 "<a:t>x</a:t></a:r>");
    const auto after = [](std::string_view properties) {
        return runs("<a:r>" + std::string(properties) + "<a:t>x</a:t></a:r>");
    };
    const struct {
        // Every result is computed when the array is built, so all calls run on the same unchanged
        // input before any check.
        Result<SlideRewrite> result;
        std::string expected;
    } cases[] = {
        {set_text_run_optional_attribute_at_index_in_slide(xml, 0, "b", "0"),
         after("<a:rPr lang=\"en-US\" b=\"0\"><a:latin typeface=\"X\" charset=\"0\"/></a:rPr>")},
        {set_text_run_optional_attribute_at_index_in_slide(xml, 0, "b", std::nullopt),
         after("<a:rPr lang=\"en-US\"><a:latin typeface=\"X\" charset=\"0\"/></a:rPr>")},
        {set_text_run_optional_attribute_at_index_in_slide(xml, 0, "i", "1"),
         after("<a:rPr lang=\"en-US\" b=\"1\" i=\"1\"><a:latin typeface=\"X\" charset=\"0\"/></a:rPr>")},
        {set_text_run_optional_attribute_at_index_in_slide(xml, 0, "sz", "2000"),
         after("<a:rPr lang=\"en-US\" b=\"1\" sz=\"2000\"><a:latin typeface=\"X\" charset=\"0\"/></a:rPr>")},
        {set_text_run_underline_at_index_in_slide(xml, 0, true),
         after("<a:rPr lang=\"en-US\" b=\"1\" u=\"sng\"><a:latin typeface=\"X\" charset=\"0\"/></a:rPr>")},
        {set_text_run_font_name_at_index_in_slide(xml, 0, "Georgia"),
         after("<a:rPr lang=\"en-US\" b=\"1\"><a:latin typeface=\"Georgia\"/></a:rPr>")},
        {set_text_run_font_name_at_index_in_slide(xml, 0, std::nullopt), after("<a:rPr lang=\"en-US\" b=\"1\"></a:rPr>")},
        {set_text_run_font_name_at_index_in_slide(xml, 1, "Georgia"), xml},
    };
    // A font name change drops the old face's charset along with its typeface. Removing the name
    // leaves an open and close `a:rPr` pair, not a self-closing one, and targeting the missing run
    // 1 returns the slide unchanged.
    for (const auto& c : cases) {
        ASSERT_TRUE(c.result) << c.result.error().display();
        EXPECT_EQ(c.result->xml, c.expected);
    }
    // Unlike the patch path, the attribute path takes raw text: `b` must be "1" or "0", and `sz`
    // is read as whole hundredths from 100 to 400000 with no unit. `u` is not accepted here at all
    // and goes through set_text_run_underline_at_index_in_slide instead.
    const std::pair<Result<SlideRewrite>, std::string_view> refused[] = {
        {set_text_run_optional_attribute_at_index_in_slide(xml, 0, "b", "true"), "b value \"true\" is not 1 or 0"},
        {set_text_run_optional_attribute_at_index_in_slide(xml, 0, "sz", "99"),
         "sz value \"99\" is not a whole number from 100 to 400000"},
        {set_text_run_optional_attribute_at_index_in_slide(xml, 0, "sz", "12pt"),
         "sz value \"12pt\" is not a whole number from 100 to 400000"},
        {set_text_run_optional_attribute_at_index_in_slide(xml, 0, "u", "sng"), "unsupported run attribute: u"},
        {set_text_run_font_name_at_index_in_slide(xml, 0, ""), "font name must not be empty"},
    };
    for (const auto& [result, message] : refused) expect_error(result, ErrorKind::InvalidInput, message);
}

}  // namespace
}  // namespace varnex
