/*
 * Tests group_children_in_slide, which takes a slide's XML, a container target and a list of child
 * indices, lifts those children out of the container and wraps them in a new p:grpSp. The new
 * group goes in as the container's last shape child, before any extension list. The helpers build
 * plain shapes, a slide with one top-level group, and the exact markup the new group must have.
 * The new group's box is the union of the chosen children's boxes, and its id is one above the
 * slide's largest id. Each refusal is checked against its exact message.
 */
#include "shapes/group_shapes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnex {
namespace {

// Builds the smallest p:sp the grouping code can measure: a cNvPr id plus an a:xfrm whose offset
// and extent make the child's box.
std::string sp(int id, long long x, long long y, long long cx, long long cy) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"s\"/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" +
           std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" +
           std::to_string(cy) + "\"/></a:xfrm></p:spPr></p:sp>";
}

// Puts the children inside the slide's only top-level group, id 10, which has a 1x1 transform of
// its own. after_children places markup such as an extension list after the shapes.
std::string slide_with_group(const std::string& children, const std::string& after_children = "") {
    return "<p:sld><p:cSld><p:spTree><p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"10\" name=\"G\"/></p:nvGrpSpPr>"
           "<p:grpSpPr><a:xfrm><a:off x=\"1\" y=\"1\"/><a:ext cx=\"1\" cy=\"1\"/></a:xfrm></p:grpSpPr>" +
           children + after_children + "</p:grpSp></p:spTree></p:cSld></p:sld>";
}

// Renders the expected new group. chOff and chExt repeat off and ext, so the moved children keep
// their own coordinates inside it.
std::string new_group(int id, long long x, long long y, long long cx, long long cy, const std::string& children) {
    const auto n = [](long long v) { return std::to_string(v); };
    // The name is "Group " followed by the id minus one, so id 15 gives "Group 14".
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + n(id) + "\" name=\"Group " + n(id - 1) +
           "\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"" + n(x) + "\" y=\"" + n(y) +
           "\"/><a:ext cx=\"" + n(cx) + "\" cy=\"" + n(cy) + "\"/><a:chOff x=\"" + n(x) + "\" y=\"" + n(y) +
           "\"/><a:chExt cx=\"" + n(cx) + "\" cy=\"" + n(cy) + "\"/></a:xfrm></p:grpSpPr>" + children + "</p:grpSp>";
}

// Targets the first top-level group, index 0, in most cases below.
const ShapeTarget kFirstGroup = ShapeTarget::of<TargetKind::Group>(0);

TEST(GroupChildrenInSlide, MovesTheChosenChildrenInListOrderIntoANewLastChild) {
    const std::string a = sp(11, 100, 100, 50, 50), b = sp(12, 0, 0, 1, 1), c = sp(13, 300, 120, 100, 80),
                      d = sp(14, 5, 5, 5, 5);
    // Indices {2, 0} pick c, then a. a spans x 100..150 and y 100..150, and c spans x 300..400 and
    // y 120..200. The box is therefore offset (100,100) with extent (300,100). b, the newline and
    // d stay where they were.
    const auto result = group_children_in_slide(slide_with_group(a + b + "\n" + c + d), kFirstGroup, {2, 0});
    ASSERT_TRUE(result) << result.error().display();
    // Ids 10 to 14 are taken, so the new group gets 15.
    EXPECT_EQ(result->group_id, 15u);
    // The children sit inside the new group in index-list order (c before a), not in slide order.
    EXPECT_EQ(result->xml, slide_with_group(b + "\n" + d + new_group(15, 100, 100, 300, 100, c + a)));
    // One child: its own offset and extent; a graphic frame's p:xfrm is its transform.
    const std::string frame = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"3\"/></p:nvGraphicFramePr><p:xfrm>"
                              "<a:off x=\"-7\" y=\"9\"/><a:ext cx=\"70\" cy=\"90\"/></p:xfrm></p:graphicFrame>";
    // The slide's largest id is 11, so the group takes 12. The frame's negative offset is kept as
    // it is.
    const auto single = group_children_in_slide(slide_with_group(a + frame), kFirstGroup, {1});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->xml, slide_with_group(a + new_group(12, -7, 9, 70, 90, frame)));
}

TEST(GroupChildrenInSlide, GoesBeforeTheContainersExtensionList) {
    const std::string a = sp(11, 1, 2, 3, 4);
    const std::string extensions = "<p:extLst><p:ext uri=\"u\"/></p:extLst>";
    // The extension list stays last, and the new group is placed just before it.
    const auto result = group_children_in_slide(slide_with_group(a, extensions), kFirstGroup, {0});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->xml, slide_with_group(new_group(12, 1, 2, 3, 4, a), extensions));
}

TEST(GroupChildrenInSlide, RefusesWhatItCannotGroup) {
    const std::string two = sp(11, 1, 2, 3, 4) + sp(12, 5, 6, 7, 8);
    // Its spPr is empty, so this child has no a:xfrm to measure.
    const std::string no_transform = "<p:sp><p:nvSpPr><p:cNvPr id=\"11\"/></p:nvSpPr><p:spPr/></p:sp>";
    // The largest long long, so the boxes built from it would overflow if offset and extent were
    // simply added in 64 bits.
    const long long max = 9223372036854775807LL;
    // Each case gives a slide, a container, the chosen indices and the exact message expected.
    const struct {
        std::string slide;
        ShapeTarget container;
        std::vector<std::uint64_t> indices;
        std::string_view message;
    } cases[] = {
        {slide_with_group(two), kFirstGroup, {}, "invalid input: at least one group child is required"},
        {"<p:spTree/>", kFirstGroup, {}, "invalid input: at least one group child is required"},
        {slide_with_group(two), kFirstGroup, {1, 2}, "invalid input: group child index 2 was not found"},
        {slide_with_group(two), kFirstGroup, {0, 1, 0}, "invalid input: group child index 0 is given twice"},
        {slide_with_group(two + no_transform), kFirstGroup, {2}, "invalid input: selected group child is missing transform"},
        {slide_with_group(two), ShapeTarget::of<TargetKind::Group>(1), {0}, "invalid input: group shape index 1 was not found"},
        {slide_with_group(two), ShapeTarget::of<TargetKind::NestedGroup>(0, 0), {0},
         "invalid input: nested group child index 0 is not a group shape"},
        // The box is computed exactly: no overflow, and nothing outside the coordinate range.
        {slide_with_group(sp(11, max, 0, max, 1)), kFirstGroup, {0},
         "invalid input: selected group children reach outside the DrawingML coordinate range"},
        {slide_with_group(sp(11, -max - 1, 0, 1, 1) + sp(12, max, 0, 1, 1)), kFirstGroup, {0, 1},
         "invalid input: selected group children reach outside the DrawingML coordinate range"},
        {slide_with_group(sp(11, 0, 0, -5, 1)), kFirstGroup, {0},
         "invalid input: selected group children reach outside the DrawingML coordinate range"},
    };
    // The second case has no group at all but still reports the empty index list, so the list is
    // checked before the container is found.
    for (const auto& c : cases) {
        const auto result = group_children_in_slide(c.slide, c.container, c.indices);
        ASSERT_FALSE(result) << c.message;
        EXPECT_EQ(result.error().display(), c.message);
    }
}

TEST(GroupChildrenInSlide, ReachesNestedAndDeeperContainers) {
    const std::string leaf = sp(21, 10, 20, 30, 40);
    // These inner groups have empty property elements with no cNvPr, so the largest id is the
    // leaf's 21, and the new group takes 22.
    const std::string deeper = "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>" + leaf + "</p:grpSp>";
    const std::string nested = "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>" + sp(20, 0, 0, 1, 1) + deeper + "</p:grpSp>";
    const std::string slide = slide_with_group(nested);
    // Top-level group 0, then its child 0 (nested), then that group's child 1 (deeper). The nested
    // group's child 0 is sp 20.
    const auto result = group_children_in_slide(slide, ShapeTarget::of<TargetKind::DeeperNestedGroup>(0, 0, 1), {0});
    ASSERT_TRUE(result);
    std::string expected = slide;
    // Only the leaf is replaced by its wrapper. Everything else must match byte for byte.
    expected.replace(expected.find(leaf), leaf.size(), new_group(22, 10, 20, 30, 40, leaf));
    EXPECT_EQ(result->xml, expected);
}

}  // namespace
}  // namespace varnex
