/*
 * Tests edits to the presentation part's slide list: reordering sldId elements, deleting slides by
 * relationship id with their custom-show and section entries, choosing a new slide id, and adding
 * an id to the last section. Reordering and deletion move only the elements, and the expected
 * output keeps the white space and comments between them in place. The root's own sldIdLst must be
 * told apart from the same local names inside sections.
 */
#include "slides/slide_list.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnex {
namespace {

// Short namespace URIs under the usual prefixes keep the expected XML easy to compare.
constexpr std::string_view kRoot = R"(<p:presentation xmlns:p="p" xmlns:r="r" xmlns:p14="p14">)";

std::string presentation(std::string_view inner) { return std::string(kRoot) + std::string(inner) + "</p:presentation>"; }

// Three slides separated by indentation and a comment, the last written as a start and end tag
// pair. A reorder must carry both element forms and leave the gaps where they are.
const std::string kThree = presentation(
    "<p:sldMasterIdLst/><p:sldIdLst>\n  <p:sldId id=\"256\" r:id=\"rId2\"/>\n  <p:sldId id=\"257\" r:id=\"rId3\"/>"
    "<!--c-->\n  <p:sldId id=\"258\" r:id=\"rId4\"></p:sldId>\n</p:sldIdLst><p:sldSz cx=\"1\" cy=\"1\"/>");

TEST(ReorderSlideIds, MovesElementsBetweenTheListsWhiteSpace) {
    // The order lists old positions, so 258 comes first. The count is expected to be 1 here and 0
    // for the identity order, which also leaves the text byte for byte the same.
    const auto moved = reorder_slide_ids(kThree, {2, 0, 1});
    ASSERT_TRUE(moved) << moved.error().display();
    EXPECT_EQ(moved->count, 1u);
    EXPECT_EQ(moved->xml, presentation("<p:sldMasterIdLst/><p:sldIdLst>\n  <p:sldId id=\"258\" r:id=\"rId4\"></p:sldId>"
                                       "\n  <p:sldId id=\"256\" r:id=\"rId2\"/><!--c-->\n  "
                                       "<p:sldId id=\"257\" r:id=\"rId3\"/>\n</p:sldIdLst><p:sldSz cx=\"1\" cy=\"1\"/>"));
    const auto same = reorder_slide_ids(kThree, {0, 1, 2});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->count, 0u);
    EXPECT_EQ(same->xml, kThree);
}

TEST(ReorderSlideIds, RefusesOrdersThatAreNotPermutations) {
    // Every index below the slide count must appear exactly once, and the order's length must
    // equal the slide count.
    const std::pair<std::vector<std::uint64_t>, std::string_view> cases[] = {
        {{0, 0, 1}, "invalid input: slide order index 0 is duplicated"},
        {{0, 1, 3}, "invalid input: slide order index 3 was not found"},
        {{1, 0}, "invalid input: slide order has 2 entries for 3 slides"},
    };
    for (const auto& [order, message] : cases) {
        const auto refused = reorder_slide_ids(kThree, order);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().display(), message);
    }
    // An absent list is a decode error, while an empty list with an empty order is accepted and
    // moves nothing.
    EXPECT_EQ(reorder_slide_ids(presentation("<p:sldSz/>"), {}).error().display(),
              "xml text decode error: presentation has no slide id list");
    EXPECT_EQ(reorder_slide_ids(presentation("<p:sldIdLst/>"), {0}).error().display(),
              "invalid input: slide order has 1 entries for 0 slides");
    EXPECT_EQ(reorder_slide_ids(presentation("<p:sldIdLst/>"), {})->count, 0u);
    // A truncated sldId ends with an EOF error rather than a partial list.
    EXPECT_EQ(reorder_slide_ids(std::string(kRoot) + "<p:sldIdLst><p:sldId id=\"1\">", {0}).error().display(),
              "xml text decode error: unexpected EOF while reading slide id");
}

// Sections repeat the local names sldIdLst and sldId; only the root's own list is the slide list.
const std::string kSectioned = presentation(
    "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" r:id=\"rId3\"/>"
    "<p:sldId id=\"258\" r:id=\"rId4\"/></p:sldIdLst>"
    "<p:custShowLst><p:custShow name=\"A\" id=\"0\"><p:sldLst><p:sld r:id=\"rId3\"/><p:sld r:id=\"rId4\"/>"
    "</p:sldLst></p:custShow></p:custShowLst>"
    "<p:extLst><p:ext uri=\"{x}\"><p14:sectionLst><p14:section name=\"One\" id=\"{1}\"><p14:sldIdLst>"
    "<p14:sldId id=\"256\"/><p14:sldId id=\"257\"/></p14:sldIdLst></p14:section><p14:section name=\"Two\" id=\"{2}\">"
    "<p14:sldIdLst><p14:sldId id=\"258\"/></p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>");

TEST(SlideDeletionRewrite, PrunesTheListCustomShowsAndSections) {
    // Deleting rId3 drops sldId 257 from the list, its sld from the custom show, and id 257 from
    // section One, and reports 257 as deleted.
    const auto deleted = rewrite_presentation_xml_for_slide_deletion(kSectioned, {"rId3"}, std::nullopt);
    ASSERT_TRUE(deleted) << deleted.error().display();
    EXPECT_EQ(deleted->deleted_slide_ids, std::vector<std::uint64_t>{257});
    EXPECT_EQ(deleted->xml,
              presentation("<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"258\" r:id=\"rId4\"/>"
                           "</p:sldIdLst><p:custShowLst><p:custShow name=\"A\" id=\"0\"><p:sldLst>"
                           "<p:sld r:id=\"rId4\"/></p:sldLst></p:custShow></p:custShowLst>"
                           "<p:extLst><p:ext uri=\"{x}\"><p14:sectionLst><p14:section name=\"One\" id=\"{1}\">"
                           "<p14:sldIdLst><p14:sldId id=\"256\"/></p14:sldIdLst></p14:section>"
                           "<p14:section name=\"Two\" id=\"{2}\"><p14:sldIdLst><p14:sldId id=\"258\"/>"
                           "</p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>"));
}

TEST(SlideDeletionRewrite, OrderedSurvivorsFollowTheWhiteSpace) {
    // With an order, the gaps keep their original places and the survivors follow them at the end
    // of the list, in the given order.
    const auto ordered = rewrite_presentation_xml_for_slide_deletion(kThree, {"rId3"},
                                                                     std::vector<std::string>{"rId4", "rId2"});
    ASSERT_TRUE(ordered);
    EXPECT_EQ(ordered->xml, presentation("<p:sldMasterIdLst/><p:sldIdLst>\n  \n  <!--c-->\n  \n"
                                         "<p:sldId id=\"258\" r:id=\"rId4\"></p:sldId><p:sldId id=\"256\" "
                                         "r:id=\"rId2\"/></p:sldIdLst><p:sldSz cx=\"1\" cy=\"1\"/>"));
    // Without an order, only the deleted element goes, and the gap text around it stays.
    const auto kept = rewrite_presentation_xml_for_slide_deletion(kThree, {"rId3"}, std::nullopt);
    EXPECT_EQ(kept->xml, presentation("<p:sldMasterIdLst/><p:sldIdLst>\n  <p:sldId id=\"256\" r:id=\"rId2\"/>\n  "
                                      "<!--c-->\n  <p:sldId id=\"258\" r:id=\"rId4\"></p:sldId>\n</p:sldIdLst>"
                                      "<p:sldSz cx=\"1\" cy=\"1\"/>"));
}

TEST(AllocateSlideId, StaysInTheSchemaRange) {
    // Expected ids are the largest plus one when that lands in 256 to 2147483647 (300 gives 301),
    // and 256 when it would fall below. When it would pass the top, the expected id is the
    // smallest free one from 256, which also covers an id at the 64-bit maximum.
    const std::pair<std::string, std::uint64_t> cases[] = {
        {presentation("<p:sldIdLst/>"), 256},
        {presentation(R"(<p:sldIdLst><p:sldId id="3" r:id="rId1"/></p:sldIdLst>)"), 256},
        {presentation(R"(<p:sldIdLst><p:sldId id="300" r:id="rId9"/><p:sldId id="290"/></p:sldIdLst>)"), 301},
        // The largest is the last id of the range: the smallest free one from 256.
        {presentation(R"(<p:sldIdLst><p:sldId id="256"/><p:sldId id="2147483647"/></p:sldIdLst>)"), 257},
        {presentation(R"(<p:sldIdLst><p:sldId id="18446744073709551615"/><p:sldId id="257"/></p:sldIdLst>)"), 256},
    };
    for (const auto& [xml, expected] : cases) EXPECT_EQ(allocate_slide_id(xml).value(), expected) << xml;
}

TEST(AddSlideIdToLastSection, JoinsTheLastSectionOnly) {
    // A presentation with no sections comes back unchanged.
    EXPECT_EQ(add_slide_id_to_last_section(kThree, 300).value(), kThree);
    // Only the last section, Two, gains the id, appended after its existing entries.
    const std::string added = add_slide_id_to_last_section(kSectioned, 300).value();
    EXPECT_NE(added.find(R"(<p14:sldId id="258"/><p14:sldId id="300"/></p14:sldIdLst></p14:section></p14:sectionLst>)"),
              std::string::npos)
        << added;
    // A self-closing section list, even with a space before />, is expanded into start and end
    // tags to hold the new id.
    const std::string empty_list = presentation(
        R"(<p:sldIdLst/><p:extLst><p:ext><p14:sectionLst><p14:section name="A"><p14:sldIdLst />)"
        R"(</p14:section></p14:sectionLst></p:ext></p:extLst>)");
    EXPECT_NE(add_slide_id_to_last_section(empty_list, 256).value().find(
                  R"(<p14:section name="A"><p14:sldIdLst><p14:sldId id="256"/></p14:sldIdLst></p14:section>)"),
              std::string::npos);
}

}  // namespace
}  // namespace varnex
