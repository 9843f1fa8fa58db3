// The fragments of each kind of new shape, compared with their literal markup.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <tuple>

#include <string>
#include <vector>

#include "shapes/auto_shapes.hpp"
#include "shapes/connectors.hpp"
#include "shapes/freeforms.hpp"
#include "shapes/shape_xml_writers.hpp"
#include "text/text_xml_helpers.hpp"

namespace varnex {
namespace {

// Same helper as in the media tests: the finished markup, or "error: " and the error text.
template <class Build>
std::string fragment(Build&& build) {
    xml::Writer writer;
    build(writer);
    auto out = writer.finish();
    return out ? *out : "error: " + out.error().display();
}

// The style block written for filled shapes, shared by the auto shape and freeform cases.
constexpr std::string_view kFilledStyle =
    "<p:style><a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"3\"><a:schemeClr "
    "val=\"accent1\"/></a:fillRef><a:effectRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:effectRef><a:fontRef "
    "idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></p:style>";

TEST(AutoShapeFragment, FollowsTheTemplate) {
    // Guides keep their order and duplicates. The odd name must be escaped in the attribute, and
    // -7 is written as "val -7".
    const std::vector<AdjustmentGuide> guides{{"adj", 25000}, {"a\"b<&>", -7}, {"adj", 25000}};
    const std::string with_guides = fragment([&](xml::Writer& w) {
        // The fields are preset, display name, frame, optional text and a pointer to the guides.
        // Id 4 gives the name "Rounded Rectangle 3".
        write_auto_shape(w, 4, AutoShapeSpec{"roundRect", "Rounded Rectangle", ShapeFrame{1, 2, 3, 4}, std::nullopt, &guides});
    });
    // With no text, the body holds one paragraph that carries only centered alignment.
    EXPECT_EQ(with_guides,
              "<p:sp><p:nvSpPr><p:cNvPr id=\"4\" name=\"Rounded Rectangle 3\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
              "<a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm><a:prstGeom prst=\"roundRect\"><a:avLst>"
              "<a:gd name=\"adj\" fmla=\"val 25000\"/><a:gd name=\"a&quot;b&lt;&amp;&gt;\" fmla=\"val -7\"/>"
              "<a:gd name=\"adj\" fmla=\"val 25000\"/></a:avLst></a:prstGeom></p:spPr>" +
                  std::string(kFilledStyle) +
                  "<p:txBody><a:bodyPr rtlCol=\"0\" anchor=\"ctr\"/><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/></a:p>"
                  "</p:txBody></p:sp>");
    const std::string with_text = fragment([&](xml::Writer& w) {
        // With no guides, avLst is written as an open and close pair, not self-closed. The
        // trailing newline in "Q&A\n" gives a second paragraph with an empty run.
        write_auto_shape(w, 1, AutoShapeSpec{"rect", "Rectangle", ShapeFrame{}, "Q&A\n", nullptr});
    });
    EXPECT_NE(with_text.find("name=\"Rectangle 0\""), std::string::npos);
    EXPECT_NE(with_text.find("<a:avLst></a:avLst>"), std::string::npos);
    EXPECT_NE(with_text.find("<a:lstStyle/><a:p><a:r><a:t>Q&amp;A</a:t></a:r></a:p><a:p><a:r><a:t></a:t></a:r></a:p>"
                             "</p:txBody>"),
              std::string::npos);
}

TEST(TextBoxFragment, FollowsTheTemplate) {
    // With no text, the box holds one bare paragraph. It is unfilled, does not wrap, and fits its
    // shape to the text.
    EXPECT_EQ(fragment([](xml::Writer& w) { write_text_box(w, 11, ShapeFrame{5, 6, 7, 8}, std::nullopt); }),
              "<p:sp><p:nvSpPr><p:cNvPr id=\"11\" name=\"TextBox 10\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
              "<p:spPr><a:xfrm><a:off x=\"5\" y=\"6\"/><a:ext cx=\"7\" cy=\"8\"/></a:xfrm><a:prstGeom prst=\"rect\">"
              "<a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap=\"none\"><a:spAutoFit/></a:bodyPr>"
              "<a:lstStyle/><a:p/></p:txBody></p:sp>");
    // An empty text is text: one paragraph with an empty run, as the text body writer makes it.
    EXPECT_NE(fragment([](xml::Writer& w) { write_text_box(w, 2, ShapeFrame{}, ""); })
                  .find("<a:lstStyle/><a:p><a:r><a:t></a:t></a:r></a:p></p:txBody>"),
              std::string::npos);
    // U+0001 cannot be held in XML, so the error shows up when the writer finishes.
    EXPECT_EQ(fragment([](xml::Writer& w) { write_text_box(w, 2, ShapeFrame{}, "a\x01"); }),
              "error: invalid input: text contains U+0001, which XML cannot hold");
}

TEST(ConnectorFragment, FollowsTheTemplate) {
    // The begin point (100,200) and end point (50,80) give offset (50,80), the smaller of each
    // pair, and extent (50,120). Both flips are set because the end lies left of and above the
    // begin.
    ConnectorSpec spec{.preset = "bentConnector3", .begin_x = 100, .begin_y = 200, .end_x = 50, .end_y = 80};
    spec.begin = ConnectionSite{5, 0};
    EXPECT_EQ(fragment([&](xml::Writer& w) { write_connector(w, 9, spec); }),
              "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"9\" name=\"Connector 8\"/><p:cNvCxnSpPr><a:stCxn id=\"5\" idx=\"0\"/>"
              "</p:cNvCxnSpPr><p:nvPr/></p:nvCxnSpPr><p:spPr><a:xfrm flipH=\"1\" flipV=\"1\"><a:off x=\"50\" y=\"80\"/>"
              "<a:ext cx=\"50\" cy=\"120\"/></a:xfrm><a:prstGeom prst=\"bentConnector3\"><a:avLst/></a:prstGeom></p:spPr>"
              "<p:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"0\"><a:schemeClr "
              "val=\"accent1\"/></a:fillRef><a:effectRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:effectRef><a:fontRef "
              "idx=\"minor\"><a:schemeClr val=\"tx1\"/></a:fontRef></p:style></p:cxnSp>");
    // With only an end site, an endCxn is written and no stCxn.
    spec.begin.reset();
    spec.end = ConnectionSite{7, 3};
    EXPECT_NE(fragment([&](xml::Writer& w) { write_connector(w, 9, spec); })
                  .find("<p:cNvCxnSpPr><a:endCxn id=\"7\" idx=\"3\"/></p:cNvCxnSpPr>"),
              std::string::npos);
    spec.end.reset();
    // With no sites, cNvCxnSpPr is self-closed.
    EXPECT_NE(fragment([&](xml::Writer& w) { write_connector(w, 9, spec); }).find("<p:cNvCxnSpPr/><p:nvPr/>"),
              std::string::npos);

    struct Case {
        std::int64_t bx, by, ex, ey;
        ShapeFrame frame;
    };
    // Frame fields are x, y, cx, cy, flip_h and flip_v. A zero-length connector has no flips, and
    // (30,0) to (0,40) flips only horizontally.
    const Case cases[] = {
        {100, 200, 50, 80, {50, 80, 50, 120, true, true}},
        {7, 7, 7, 7, {7, 7, 0, 0, false, false}},
        {5, 90, 5, 10, {5, 10, 0, 80, false, true}},   // vertical: no horizontal flip
        {0, 0, 30, 40, {0, 0, 30, 40, false, false}},
        {30, 0, 0, 40, {0, 0, 30, 40, true, false}},
    };
    for (const Case& c : cases) {
        // Only the endpoints are set here, so the frame depends on them alone.
        const ShapeFrame frame = connector_frame(ConnectorSpec{.begin_x = c.bx, .begin_y = c.by, .end_x = c.ex, .end_y = c.ey});
        EXPECT_EQ(std::tie(frame.x, frame.y, frame.cx, frame.cy, frame.flip_h, frame.flip_v),
                  std::tie(c.frame.x, c.frame.y, c.frame.cx, c.frame.cy, c.frame.flip_h, c.frame.flip_v))
            << c.bx << "," << c.by << " -> " << c.ex << "," << c.ey;
    }
    // "line" is shown as "Connector". Each refused preset, including a capitalised "Line" and the
    // empty string, is named in the error.
    EXPECT_EQ(connector_display_name("line").value(), "Connector");
    for (const std::string_view refused : {"Line", "straightConnector1", "bentConnector2", ""})
        EXPECT_EQ(connector_display_name(refused).error().display(),
                  fmt::format("invalid input: unsupported connector preset geometry: {}", refused));
}

TEST(FreeformFragment, FollowsTheTemplate) {
    using Kind = FreeformPathOperation::Kind;
    // The path coordinates are written as given, including the negative y of -100 inside a 100x100
    // path.
    const std::vector<FreeformPathOperation> triangle{
        {Kind::MoveTo, 0, 0}, {Kind::LineTo, 100, 0}, {Kind::LineTo, 50, -100}, {Kind::Close}};
    // The fields are frame, path width and height, a pointer to the operations and optional text.
    const FreeformSpec spec{ShapeFrame{-5, -6, 7, 8}, 100, 100, &triangle, std::nullopt};
    EXPECT_EQ(fragment([&](xml::Writer& w) { ASSERT_TRUE(write_freeform(w, 3, spec)); }),
              "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Freeform 2\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
              "<a:off x=\"-5\" y=\"-6\"/><a:ext cx=\"7\" cy=\"8\"/></a:xfrm><a:custGeom><a:avLst/><a:gdLst/><a:ahLst/>"
              "<a:cxnLst/><a:rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/><a:pathLst><a:path w=\"100\" h=\"100\"><a:moveTo>"
              "<a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"100\" y=\"0\"/></a:lnTo><a:lnTo><a:pt x=\"50\" "
              "y=\"-100\"/></a:lnTo><a:close/></a:path></a:pathLst></a:custGeom></p:spPr>" +
                  std::string(kFilledStyle) +
                  "<p:txBody><a:bodyPr rtlCol=\"0\" anchor=\"ctr\"/><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/></a:p>"
                  "</p:txBody></p:sp>");
    const std::vector<FreeformPathOperation> none;
    xml::Writer writer;
    // An empty operation list is refused even when text is given.
    const Status empty = write_freeform(writer, 3, FreeformSpec{ShapeFrame{}, 1, 1, &none, "t"});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().display(), "invalid input: freeform shape requires at least one path operation");
}

TEST(FreeformOperationsJson, ReadsTheStepsOrSaysWhere) {
    using Kind = FreeformPathOperation::Kind;
    std::vector<FreeformPathOperation> operations;
    // Member order is free, and unknown members are ignored. A close step's "x" is ignored too,
    // even though it is not a number.
    ASSERT_TRUE(parse_json_argument(
        R"([{"type": "line_to", "y": -2, "x": 1, "note": "extra members are ignored"}, {"type": "close"}, {"type": "close", "x": "?"}])",
        operations));
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_TRUE(operations[0].kind == Kind::LineTo && operations[0].x == 1 && operations[0].y == -2);
    EXPECT_TRUE(operations[1].kind == Kind::Close && operations[2].kind == Kind::Close);
    // Parsing "[]" succeeds and leaves the list empty, so earlier contents are replaced, not
    // appended to.
    EXPECT_TRUE(parse_json_argument("[]", operations) && operations.empty());
    // Each message names the problem and the line and column where reading stopped.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"([{"type": "curve_to"}])",
         "unknown variant `curve_to`, expected one of `move_to`, `line_to`, `close` at line 1 column 20"},
        {R"([{"type": "move_to", "x": 1}])", "missing field `y` at line 1 column 28"},
        {R"([{"x": 1, "y": 2}])", "missing field `type` at line 1 column 17"},
        {R"([{"type": "move_to", "x": 1, "y": 2.0}])",
         "invalid type: floating point `2.0`, expected a signed 64-bit integer at line 1 column 37"},
        {R"([["move_to", 1, 2]])", "invalid type: sequence, expected a path operation object at line 1 column 18"},
        {R"({"type": "close"})", "invalid type: map, expected a list of path operations at line 1 column 17"},
        {R"([{"type": 7}])", "invalid type: integer `7`, expected a path operation type at line 1 column 11"},
    };
    for (const auto& [text, message] : refused) {
        const auto result = parse_json_argument(text, operations);
        ASSERT_FALSE(result) << text;
        // Compares the bare message, so no "invalid input:" prefix is expected.
        EXPECT_EQ(result.error().message, message) << text;
    }
}

// New shapes take their paragraphs from the text body writer, so they follow its rules on
// every text: the same markup, or the same refusal.
TEST(ShapeParagraphs, AreTheTextBodyWritersOwn) {
    // Covers a line break, empty text, a vertical tab, tabs with CR and CRLF plus characters that
    // need escaping, and a control character that must be refused.
    for (const std::string_view text : {"a\nb", "", "x\vy", "tab\tcr\r\n&<>'\"", "nul\x01"}) {
        const std::string direct = fragment([&](xml::Writer& w) { write_replacement_paragraphs(w, text); });
        // With EmptyParagraph::Plain, the shape writer must give exactly the text body writer's
        // output.
        const std::string shape = fragment([&](xml::Writer& w) { write_shape_paragraphs(w, text, EmptyParagraph::Plain); });
        EXPECT_EQ(shape, direct) << text;
        const std::string box = fragment([&](xml::Writer& w) { write_text_box(w, 2, ShapeFrame{}, text); });
        // When the text is refused, the text box fails the same way. Otherwise its body holds the
        // same paragraphs right after lstStyle.
        if (direct.starts_with("error: ")) EXPECT_EQ(box, direct) << text;
        else EXPECT_NE(box.find("<a:lstStyle/>" + direct + "</p:txBody>"), std::string::npos) << text;
    }
}

TEST(Coordinates, AreCheckedAgainstTheDrawingMLRange) {
    // The range bounds are inclusive, whether the input is signed or unsigned. One past a bound is
    // refused.
    EXPECT_EQ(checked_position("x_emu", std::int64_t{-27273042329600}).value(), -27273042329600);
    EXPECT_EQ(checked_position("x_emu", std::uint64_t{27273042316900}).value(), 27273042316900);
    EXPECT_EQ(checked_position("y_emu", std::int64_t{-27273042329601}).error().display(),
              "invalid input: y_emu -27273042329601 is outside the DrawingML coordinate range "
              "-27273042329600..27273042316900");
    // The largest unsigned value is refused rather than wrapped to a negative position.
    EXPECT_EQ(checked_position("x_emu", std::uint64_t{18446744073709551615u}).error().display(),
              "invalid input: x_emu 18446744073709551615 is outside the DrawingML coordinate range "
              "-27273042329600..27273042316900");
    // Sizes run from 0 to the same upper bound: -1 and one past the top are refused, and 0 is
    // accepted.
    EXPECT_EQ(checked_size("cx_emu", std::int64_t{-1}).error().display(),
              "invalid input: cx_emu -1 is outside the DrawingML size range 0..27273042316900");
    EXPECT_EQ(checked_size("cy_emu", std::uint64_t{27273042316901}).error().display(),
              "invalid input: cy_emu 27273042316901 is outside the DrawingML size range 0..27273042316900");
    EXPECT_TRUE(checked_size("cy_emu", std::uint64_t{0}));
}

}  // namespace
}  // namespace varnex
