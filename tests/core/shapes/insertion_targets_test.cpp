/*
 * Tests insert_shapes_in_slide and locate_shape_container against one slide, kSlide, which holds
 * every kind of container. insert_one asks for one shape and writes a placeholder <new> element
 * carrying the id it is given. The expected XML is kSlide with that element placed right after the
 * target's marker comment. Targets are found by top-level group index, then by nested and deeper
 * indices among direct shape children. New ids start one above the largest cNvPr id in the whole
 * slide, here 7. Failures from the builder, the writer or the input come back as errors, never as
 * partial XML.
 */
#include "shapes/insertion_targets.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace varnex {
namespace {

// Every kind of container: groups at three depths, a group behind mc:AlternateContent, a group
// whose properties are self-closing, a self-closing group, and trailing extension lists. Each
// container's insertion point is marked by a comment just before it; comments never count.
constexpr std::string_view kSlide =
    "<p:sld><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/></p:nvGrpSpPr><p:grpSpPr/>"
    "<!-- <p:grpSp></p:grpSp></p:spTree> -->"
    "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"a > b\"/></p:nvSpPr></p:sp>"
    "<p:sp><p:nvSpPr><p:cNvPr id=\"7\"/></p:nvSpPr></p:sp>"
    "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"3\"/></p:nvGrpSpPr><p:grpSpPr></p:grpSpPr>"
    /**/ "<p:sp/>"
    /**/ "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr><a:xfrm/></p:grpSpPr>"
    /*    */ "<p:pic/>"
    /*    */ "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr></p:grpSpPr><!--C--><p:extLst><p:ext/></p:extLst></p:grpSp>"
    /*    */ "<!--B--></p:grpSp>"
    /**/ "<p:cxnSp/><![CDATA[</p:grpSp>]]><!--A--></p:grpSp>"
    "<mc:AlternateContent><mc:Choice><p:grpSp><p:nvGrpSpPr/><p:grpSpPr/></p:grpSp></mc:Choice></mc:AlternateContent>"
    "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>"
    /**/ "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr></p:grpSpPr><p:sp/><!--E--></p:grpSp>"
    /**/ "<p:sp/><!--D--></p:grpSp>"
    "<p:grpSp/>"
    "<!--tree--><p:extLst><p:ext uri=\"x\"/></p:extLst>\n</p:spTree></p:cSld></p:sld>";

// Where a new shape goes (the marker it follows) or the failure.
using Expected = std::variant<std::string_view, std::string>;

// Pairs a target with either the marker the new shape must follow or the exact error text.
struct Case {
    ShapeTarget target;
    Expected expected;
};

// Inserts the placeholder right after the marker's first occurrence, with id 8 because the slide's
// largest id is 7.
std::string inserted_after(std::string_view marker) {
    std::string out(kSlide);
    return out.insert(out.find(marker) + marker.size(), "<new id=\"8\"/>");
}

// The builder writes one empty <new> element with the id it receives.
Result<SlideInsertion> insert_one(std::string_view xml, const ShapeTarget& target) {
    return insert_shapes_in_slide(xml, target, 1,
                                  [](xml::Writer& writer, std::uint64_t id) { writer.element("new").attr("id", id).empty(); });
}

TEST(InsertShapesInSlide, ReachesEveryTargetOrSaysWhyNot) {
    using T = ShapeTarget;
    using enum TargetKind;
    // Group 0 has three shape children: p:sp, p:grpSp (marker B) and p:cxnSp. The CDATA holding
    // </p:grpSp> does not end it. Group 1's children are a group (E) and a p:sp. An index that
    // holds a non-group shape gives "is not a group shape"; an index past the end gives "was not
    // found". The self-closing group at index 2 has no end tag to insert before. Nested lookups in
    // it report child 0 as not found.
    const Case cases[] = {
        {T::of<Slide>(), std::string_view("<!--tree-->")},
        {T::of<Group>(0), std::string_view("<!--A-->")},
        {T::of<Group>(1), std::string_view("<!--D-->")},  // the group behind mc:AlternateContent is not counted
        {T::of<Group>(2), std::string("invalid input: group shape XML is missing </p:grpSp>")},  // <p:grpSp/>
        {T::of<Group>(3), std::string("invalid input: group shape index 3 was not found")},
        {T::of<NestedGroup>(0, 1), std::string_view("<!--B-->")},
        {T::of<NestedGroup>(0, 0), std::string("invalid input: nested group child index 0 is not a group shape")},
        {T::of<NestedGroup>(0, 2), std::string("invalid input: nested group child index 2 is not a group shape")},
        {T::of<NestedGroup>(0, 3), std::string("invalid input: nested group child index 3 was not found")},
        {T::of<NestedGroup>(1, 0), std::string_view("<!--E-->")},  // after a self-closing p:grpSpPr
        {T::of<NestedGroup>(1, 2), std::string("invalid input: nested group child index 2 was not found")},
        {T::of<NestedGroup>(2, 0), std::string("invalid input: nested group child index 0 was not found")},
        {T::of<NestedGroup>(7, 0), std::string("invalid input: group shape index 7 was not found")},
        {T::of<DeeperNestedGroup>(0, 1, 1), std::string_view("<!--C-->")},  // before its extension list
        {T::of<DeeperNestedGroup>(0, 1, 0),
         std::string("invalid input: deeper nested group child index 0 is not a group shape")},
        {T::of<DeeperNestedGroup>(0, 1, 2), std::string("invalid input: deeper nested group child index 2 was not found")},
        {T::of<DeeperNestedGroup>(1, 0, 0),
         std::string("invalid input: deeper nested group child index 0 is not a group shape")},
        {T::of<DeeperNestedGroup>(0, 2, 0), std::string("invalid input: nested group child index 2 is not a group shape")},
    };
    // The label prints the target kind as a number and all three indices, so a failing row can be
    // found.
    for (const Case& c : cases) {
        const auto result = insert_one(kSlide, c.target);
        const std::string label = fmt::format("target {} {} {} {}", static_cast<int>(c.target.kind), c.target.group_index,
                                              c.target.nested_group_child_index, c.target.deeper_group_child_index);
        // A marker means insertion must succeed at that place, with the first new id 8.
        if (const auto* marker = std::get_if<std::string_view>(&c.expected)) {
            ASSERT_TRUE(result) << label << ": " << result.error().display();
            EXPECT_EQ(result->xml, inserted_after(*marker)) << label;
            EXPECT_EQ(result->first_id, 8u) << label;
        } else {
            ASSERT_FALSE(result) << label;
            EXPECT_EQ(result.error().display(), std::get<std::string>(c.expected)) << label;
        }
    }
}

TEST(InsertShapesInSlide, NewGroupTakesTheFirstIdAndHoldsTheShapes) {
    // The target is a new group inside top-level group 1. The builder gets the first shape id and
    // numbers its two shapes itself.
    const auto result = insert_shapes_in_slide(kSlide, ShapeTarget::of<TargetKind::NewGroupInGroup>(1), 2,
                                               [](xml::Writer& writer, std::uint64_t id) {
                                                   writer.element("new").attr("id", id).empty();
                                                   writer.element("new").attr("id", id + 1).empty();
                                               });
    ASSERT_TRUE(result);
    // The new group takes id 8, so the shapes start at 9, and first_id reports the first shape,
    // not the group.
    EXPECT_EQ(result->first_id, 9u);
    std::string expected(kSlide);
    const std::string_view marker = "<!--D-->";
    // The new group has a zero transform, is named "Group 7" (its id minus one), and lands after
    // marker D like any shape in that container.
    expected.insert(expected.find(marker) + marker.size(),
                    "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"8\" name=\"Group 7\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
                    "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
                    "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr><new id=\"9\"/><new id=\"10\"/></p:grpSp>");
    EXPECT_EQ(result->xml, expected);
}

TEST(InsertShapesInSlide, ShapeTreeFailures) {
    // Each slide lacks a </p:spTree> the reader can use: none at all, a self-closing tree, input
    // that ends early, or the tag only inside a comment.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<p:sld><p:cSld/></p:sld>", "invalid input: slide XML is missing </p:spTree>"},
        {"<p:sld><p:cSld><p:spTree/></p:cSld></p:sld>", "invalid input: slide XML is missing </p:spTree>"},
        {"<p:sld><p:cSld><p:spTree><p:sp>", "invalid input: slide XML is missing </p:spTree>"},
        {"<p:sld><!-- </p:spTree> --></p:sld>", "invalid input: slide XML is missing </p:spTree>"},
    };
    for (const auto& [xml, message] : cases) {
        // Uses the default target.
        const auto result = insert_one(xml, ShapeTarget{});
        ASSERT_FALSE(result) << xml;
        EXPECT_EQ(result.error().display(), message) << xml;
    }
    // Malformed XML before the container is the reader's error; after it, it is not read.
    const auto malformed = insert_one("<p:spTree><p:sp></p:pic></p:spTree>", ShapeTarget{});
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().kind, ErrorKind::Xml);
    // The stray </p:pic> follows the container's end tag, so it is never read and insertion
    // succeeds.
    EXPECT_TRUE(insert_one("<p:spTree><p:grpSp></p:grpSp></p:spTree></p:pic>", ShapeTarget::of<TargetKind::Group>(0)));
    // A group the input never closes.
    const auto open_group = insert_one("<p:spTree><p:grpSp><p:grpSp><p:sp/>", ShapeTarget::of<TargetKind::NestedGroup>(0, 0));
    ASSERT_FALSE(open_group);
    EXPECT_EQ(open_group.error().display(), "invalid input: nested group shape XML is missing </p:grpSp>");
}

TEST(InsertShapesInSlide, IdsComeFromTheWholeSlideAndStopAt32Bits) {
    // The largest id of the slide is 7, whatever the container.
    const auto inner = insert_one(kSlide, ShapeTarget::of<TargetKind::DeeperNestedGroup>(0, 1, 1));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->first_id, 8u);
    // 4294967295 is the largest 32-bit unsigned value, so there is no next id and the call fails
    // with InvalidInput.
    const auto full = insert_one("<p:spTree><p:sp><p:cNvPr id=\"4294967295\"/></p:sp></p:spTree>", ShapeTarget{});
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().kind, ErrorKind::InvalidInput);
}

TEST(InsertShapesInSlide, BuilderAndWriterFailuresReturnNothing) {
    // A builder that returns a failed Status stops the insertion, and its error comes back
    // unchanged.
    const auto refused = insert_shapes_in_slide(kSlide, ShapeTarget{}, 1, [](xml::Writer&, std::uint64_t) -> Status {
        return invalid_input("no");
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "invalid input: no");
    const auto unwritable = insert_shapes_in_slide(kSlide, ShapeTarget{}, 1, [](xml::Writer& writer, std::uint64_t) {
        // BEL (U+0007) cannot appear in XML text, so the writer fails and that failure is
        // returned.
        writer.element("a:t").text("bell \x07");
    });
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error().display(), "invalid input: text contains U+0007, which XML cannot hold");
}

// Spans are start and end offsets into the slide. Only direct shape children count, not property
// elements, comments, CDATA or shapes inside the nested group.
TEST(LocateShapeContainer, ListsDirectChildShapesOnly) {
    const auto group = locate_shape_container(kSlide, ShapeTarget::of<TargetKind::Group>(0));
    ASSERT_TRUE(group);
    std::vector<std::string_view> children;
    for (const auto& child : group->children) children.push_back(kSlide.substr(child.start, child.end - child.start));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], "<p:sp/>");
    EXPECT_TRUE(children[1].starts_with("<p:grpSp><p:nvGrpSpPr/>") && children[1].ends_with("<!--B--></p:grpSp>"));
    EXPECT_EQ(children[2], "<p:cxnSp/>");
    // start points at the group's opening tag and end_tag at its closing tag.
    EXPECT_EQ(kSlide.substr(group->start, 9), "<p:grpSp>");
    EXPECT_EQ(kSlide.substr(group->end_tag, 10), "</p:grpSp>");
}

}  // namespace
}  // namespace varnex
