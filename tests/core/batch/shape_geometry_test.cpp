/*
 * Tests rewriting a shape's offset and extent, either for a top-level shape chosen by index or for
 * a group child chosen by group and child position, and tests the check of the value ranges.
 * Indices count as the slide summaries do: only top-level elements count, a group counts once, and
 * mc:AlternateContent is skipped whole. When a shape has no transform, one is created where its
 * kind keeps one, and refused for groups. Results are compared as whole slide XML, together with
 * the count of shapes rewritten, which is 0 when the address matches nothing or the transform
 * lacks off and ext.
 */
#include "batch/shape_geometry.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fragments.hpp"

namespace varnex {
namespace {

using testing::expect_error;

// A slide that binds `a` to DrawingML, as real slides do.
std::string slide(std::string_view tree) {
    // Because the root binds `a` to the DrawingML namespace, a newly inserted a:xfrm needs no
    // declaration of its own; the `bare` slide later checks the opposite case.
    return "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:p=\"p\"><p:cSld><p:spTree>"
           "<p:nvGrpSpPr/><p:grpSpPr/>" +
           std::string(tree) + "</p:spTree></p:cSld></p:sld>";
}

// The default values 1, 2, 3 and 4 differ from kGeometry, so every rewritten attribute shows in
// the output.
std::string frame(std::string_view off = "x=\"1\" y=\"2\"", std::string_view ext = "cx=\"3\" cy=\"4\"") {
    return "<a:xfrm><a:off " + std::string(off) + "/><a:ext " + std::string(ext) + "/></a:xfrm>";
}
// This is the XML that kGeometry should produce; x is negative, which the position range allows.
const std::string kMoved = frame("x=\"-10\" y=\"20\"", "cx=\"30\" cy=\"40\"");
const ShapeGeometry kGeometry{-10, 20, 30, 40};

// properties is the whole p:spPr element (or nothing), and a text body follows it.
std::string sp(std::string_view properties, int id = 2) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"S\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>" +
           std::string(properties) + "<p:txBody><a:bodyPr/><a:p/></p:txBody></p:sp>";
}
std::string sp_at(std::string_view transform, int id = 2) { return sp("<p:spPr>" + std::string(transform) + "</p:spPr>", id); }
std::string pic(std::string_view transform) {
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"3\" name=\"P\"/></p:nvPicPr><p:blipFill/><p:spPr>" + std::string(transform) +
           "<a:prstGeom prst=\"rect\"/></p:spPr></p:pic>";
}
// The transform is passed as raw p:xfrm placed directly in the frame; an empty string gives a
// frame with no transform.
std::string graphic_frame(std::string_view transform) {
    return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"T\"/></p:nvGraphicFramePr>" +
           std::string(transform) + "<a:graphic><a:graphicData/></a:graphic></p:graphicFrame>";
}
std::string group(std::string_view transform, std::string_view children, int id = 5) {
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"G\"/></p:nvGrpSpPr><p:grpSpPr>" +
           std::string(transform) + "</p:grpSpPr>" + std::string(children) + "</p:grpSp>";
}
// Choice and Fallback hold the same content, so the expected XML shows that neither copy is
// rewritten or counted.
std::string alternate(std::string_view choice) {
    return "<mc:AlternateContent xmlns:mc=\"mc\"><mc:Choice Requires=\"x\">" + std::string(choice) +
           "</mc:Choice><mc:Fallback>" + std::string(choice) + "</mc:Fallback></mc:AlternateContent>";
}

void expect_rewrite(const Result<SlideRewrite>& result, const std::string& xml, std::uint64_t count,
                    std::string_view context) {
    ASSERT_TRUE(result) << context << ": " << result.error().display();
    EXPECT_EQ(result->xml, xml) << context;
    EXPECT_EQ(result->count, count) << context;
}

// "shapes inside a group are not top-level" traces as follows: the group is index 0 and b is index
// 1, so only b moves.
TEST(ShapeGeometry, RewritesTheTransformOfTheTopLevelShapeAsSummariesCountThem) {
    struct Case {
        std::string_view name;
        std::string tree;
        std::uint64_t index;
        std::string expected;
        std::uint64_t count;
    };
    const std::string a = sp_at(frame(), 2), b = sp_at(frame(), 6);
    const Case cases[] = {
        {"second shape", a + b, 1, a + sp_at(kMoved, 6), 1},
        {"picture", pic(frame()) + a, 0, pic(kMoved) + a, 1},
        {"graphic frame's p:xfrm", graphic_frame("<p:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></p:xfrm>"), 0,
         graphic_frame("<p:xfrm><a:off x=\"-10\" y=\"20\"/><a:ext cx=\"30\" cy=\"40\"/></p:xfrm>"), 1},
        {"a group counts once, its frame moves, its child frame stays",
         group("<a:xfrm rot=\"60\"><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/><a:chOff x=\"1\" y=\"2\"/>"
               "<a:chExt cx=\"3\" cy=\"4\"/></a:xfrm>",
               a + b) +
             a,
         0,
         group("<a:xfrm rot=\"60\"><a:off x=\"-10\" y=\"20\"/><a:ext cx=\"30\" cy=\"40\"/><a:chOff x=\"1\" y=\"2\"/>"
               "<a:chExt cx=\"3\" cy=\"4\"/></a:xfrm>",
               a + b) +
             a,
         1},
        {"shapes inside a group are not top-level", group(frame(), a + a) + b, 1, group(frame(), a + a) + sp_at(kMoved, 6), 1},
        {"mc:AlternateContent is skipped whole", a + alternate(a) + b, 1, a + alternate(a) + sp_at(kMoved, 6), 1},
        {"other attributes and their order stay", sp_at("<a:xfrm flipH=\"1\"><a:off y='2' x='1' z=\"0\"/><a:ext cy=\"4\" cx=\"3\"/></a:xfrm>"),
         0, sp_at("<a:xfrm flipH=\"1\"><a:off y=\"20\" x=\"-10\" z=\"0\"/><a:ext cy=\"40\" cx=\"30\"/></a:xfrm>"), 1},
        {"index past the last shape", a + b, 2, a + b, 0},
        {"a transform without off and ext", sp_at("<a:xfrm/>"), 0, sp_at("<a:xfrm/>"), 0},
    };
    for (const Case& c : cases)
        expect_rewrite(set_shape_geometry_at_index_in_slide(slide(c.tree), c.index, kGeometry), slide(c.expected),
                       c.count, c.name);
}

// A missing transform is created for a shape with empty properties, as the first child of spPr
// (ahead of prstGeom, with bwMode kept), and as p:xfrm for a graphic frame.
TEST(ShapeGeometry, GivesAShapeWithoutTransformOneWhereItsKindKeepsIt) {
    struct Case {
        std::string_view name;
        std::string tree, expected;
    };
    const Case cases[] = {
        {"placeholder with empty properties", sp("<p:spPr/>"), sp("<p:spPr>" + kMoved + "</p:spPr>")},
        {"first child of the properties", sp("<p:spPr bwMode=\"auto\"><a:prstGeom prst=\"rect\"/></p:spPr>"),
         sp("<p:spPr bwMode=\"auto\">" + kMoved + "<a:prstGeom prst=\"rect\"/></p:spPr>")},
        {"graphic frame", graphic_frame(""),
         graphic_frame("<p:xfrm><a:off x=\"-10\" y=\"20\"/><a:ext cx=\"30\" cy=\"40\"/></p:xfrm>")},
    };
    for (const Case& c : cases)
        expect_rewrite(set_shape_geometry_at_index_in_slide(slide(c.tree), 0, kGeometry), slide(c.expected), 1, c.name);

    // A slide that does not bind `a` gets the binding on the new element.
    const std::string bare = "<p:sld xmlns:p=\"p\"><p:cSld><p:spTree>" + sp("<p:spPr/>") + "</p:spTree></p:cSld></p:sld>";
    const auto declared = set_shape_geometry_at_index_in_slide(bare, 0, kGeometry);
    ASSERT_TRUE(declared);
    EXPECT_NE(declared->xml.find("<p:spPr><a:xfrm xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                                 "<a:off x=\"-10\" y=\"20\"/>"),
              std::string::npos)
        << declared->xml;

    // A group's transform also frames its children: none is invented.
    expect_error(set_shape_geometry_at_index_in_slide(slide(group("", sp_at(frame()))), 0, kGeometry),
                 ErrorKind::InvalidInput, "selected shape is missing transform");
    expect_error(set_shape_geometry_at_index_in_slide(slide("<p:sp/>"), 0, kGeometry), ErrorKind::InvalidInput,
                 "selected shape is missing transform");
}

// Group 0 holds c0, an alternate block that is not counted, and c1, so c1 is child 1 and child 2
// is past the end. Group 1 (id 8) holds a shape without a transform, which gets one. Group 2 (id
// 9) holds a nested group with an empty grpSpPr, which is refused. Group 3 does not exist.
TEST(ShapeGeometry, GroupChildrenAreAddressedByGroupAmongTopLevelGroupsAndChildPosition) {
    const std::string c0 = sp_at(frame(), 7), c1 = pic(frame());
    const std::string tree = sp_at(frame()) + group(frame(), c0 + alternate(c0) + c1) + group(frame(), sp("<p:spPr/>"), 8) +
                             group(frame(), group("", c0), 9);
    struct Case {
        std::uint64_t group, child;
        std::string expected;
        std::uint64_t count;
    };
    const Case cases[] = {
        {0, 0, sp_at(frame()) + group(frame(), sp_at(kMoved, 7) + alternate(c0) + c1) + group(frame(), sp("<p:spPr/>"), 8) +
                   group(frame(), group("", c0), 9),
         1},
        {0, 1, sp_at(frame()) + group(frame(), c0 + alternate(c0) + pic(kMoved)) + group(frame(), sp("<p:spPr/>"), 8) +
                   group(frame(), group("", c0), 9),
         1},
        {1, 0, sp_at(frame()) + group(frame(), c0 + alternate(c0) + c1) + group(frame(), sp("<p:spPr>" + kMoved + "</p:spPr>"), 8) +
                   group(frame(), group("", c0), 9),
         1},
        {0, 2, tree, 0},
        {3, 0, tree, 0},
    };
    for (const Case& c : cases)
        expect_rewrite(set_group_shape_child_geometry_in_slide(slide(tree), c.group, c.child, kGeometry),
                       slide(c.expected), c.count, std::to_string(c.group) + "/" + std::to_string(c.child));
    // Group 2's child 0 is the nested group with no transform, which is refused as with top-level
    // groups.
    expect_error(set_group_shape_child_geometry_in_slide(slide(tree), 2, 0, kGeometry), ErrorKind::InvalidInput,
                 "selected group child is missing transform");
}

TEST(ShapeGeometry, MalformedSlidesAreXmlErrors) {
    expect_error(set_shape_geometry_at_index_in_slide("<p:sld><p:spTree></p:sld>", 0, kGeometry), ErrorKind::Xml);
    expect_error(set_group_shape_child_geometry_in_slide("<p:sld><p:spTree></p:sld>", 0, 0, kGeometry), ErrorKind::Xml);
}

// Positions may run from low to high and sizes from 0 to high, both ends included, so a zero size
// passes.
TEST(ShapeGeometry, ValuesStayInTheDrawingMlRange) {
    const std::int64_t low = -27273042329600, high = 27273042316900;
    EXPECT_TRUE(check_geometry({low, high, 0, high}));
    EXPECT_TRUE(check_geometry({high, low, high, 0}));
    const std::string position = " is outside the DrawingML coordinate range -27273042329600..27273042316900";
    const std::string size = " is outside the DrawingML size range 0..27273042316900";
    // Each message names the field and its value; the cases one past low, one past high, -1 and
    // INT64_MAX show that each of the four fields is checked.
    expect_error(check_geometry({low - 1, 0, 0, 0}).error(), ErrorKind::InvalidInput,
                 "x_emu -27273042329601" + position);
    expect_error(check_geometry({0, high + 1, 0, 0}).error(), ErrorKind::InvalidInput,
                 "y_emu 27273042316901" + position);
    expect_error(check_geometry({0, 0, -1, 0}).error(), ErrorKind::InvalidInput,
                 "cx_emu -1" + size);
    expect_error(check_geometry({0, 0, 0, INT64_MAX}).error(), ErrorKind::InvalidInput,
                 "cy_emu 9223372036854775807" + size);
}

}  // namespace
}  // namespace varnex
