/*
 * Tests adding placeholder shapes to slide XML, checking placeholder specs against allowed values,
 * copying placeholder shapes out of a layout, and reading specs from JSON. Added shapes go just
 * before </p:spTree>, with ids counted up from the slide's largest id. Copies taken from a layout
 * lose relationship references and declare the namespace prefixes they still use. JSON failures
 * are expected to name the problem and, where the parser reports it, the line and column.
 */
#include <gtest/gtest.h>

#include <string>

#include "slides/placeholder_json.hpp"
#include "slides/placeholder_xml.hpp"

namespace varnex {
namespace {

// Builds a spec in field order type, orient, size, idx, with later fields defaulting to nullopt.
PlaceholderShapeSpec spec(std::optional<std::string> type, std::optional<std::string> orient = std::nullopt,
                          std::optional<std::string> size = std::nullopt, std::optional<std::string> idx = std::nullopt) {
    return PlaceholderShapeSpec{std::move(type), std::move(orient), std::move(size), std::move(idx)};
}

// A minimal slide whose largest shape id is 3, so added shapes are expected to start at 4.
constexpr std::string_view kSlide =
    R"(<p:sld><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/></p:nvGrpSpPr>)"
    R"(<p:sp><p:nvSpPr><p:cNvPr id="3" name="Title 3"/></p:nvSpPr></p:sp></p:spTree></p:cSld></p:sld>)";

TEST(PlaceholderShapes, FragmentsNamesAndIds) {
    // Values that match the schema defaults (orient horz, type obj, size full, idx 0) are left off
    // the ph element, and an empty type yields a plain content placeholder too.
    const auto added = add_placeholder_shapes_to_slide_xml(
        kSlide, {spec("title", "horz"), spec("body", "vert", "half", "1"), spec("obj", "", "full", "0"), spec("")});
    ASSERT_TRUE(added) << added.error().display();
    EXPECT_EQ(added->shape_ids, (std::vector<std::uint64_t>{4, 5, 6, 7}));
    // Each added shape is locked against grouping and gets an empty spPr and a text body with one
    // empty paragraph. Only the start of the last shape is matched here; the end check below
    // covers its close.
    const std::string expected_tail =
        R"(<p:sp><p:nvSpPr><p:cNvPr id="4" name="Title 4"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr>)"
        R"(<p:ph type="title"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>)"
        R"(<p:sp><p:nvSpPr><p:cNvPr id="5" name="Vertical Text Placeholder 4"/><p:cNvSpPr><a:spLocks noGrp="1"/>)"
        R"(</p:cNvSpPr><p:nvPr><p:ph type="body" orient="vert" sz="half" idx="1"/></p:nvPr></p:nvSpPr><p:spPr/>)"
        R"(<p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>)"
        R"(<p:sp><p:nvSpPr><p:cNvPr id="6" name="Content Placeholder 5"/><p:cNvSpPr><a:spLocks noGrp="1"/>)"
        R"(</p:cNvSpPr><p:nvPr><p:ph/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p/>)"
        R"(</p:txBody></p:sp><p:sp><p:nvSpPr><p:cNvPr id="7" name="Content Placeholder 6"/>)";
    EXPECT_NE(added->xml.find(expected_tail), std::string::npos) << added->xml;
    // The shapes sit right before </p:spTree>, so the slide's closing tags follow the last one
    // unchanged.
    EXPECT_TRUE(added->xml.ends_with("</p:sp></p:spTree></p:cSld></p:sld>"));
}

TEST(PlaceholderShapes, ValuesOutsideTheSchemaAreRefused) {
    // Type matching is case-sensitive, so Title fails. An idx must be an unsigned 32-bit decimal
    // with no sign, and a value carrying quotes that would break out of the attribute is refused.
    const std::pair<PlaceholderShapeSpec, std::string_view> cases[] = {
        {spec("Title"), "placeholder type Title is not one of"},
        {spec("body", "diagonal"), "placeholder orient diagonal is not horz or vert"},
        {spec("body", std::nullopt, "tiny"), "placeholder size tiny is not full, half or quarter"},
        {spec("body", std::nullopt, std::nullopt, "4294967296"), "placeholder idx 4294967296 is not a decimal"},
        {spec("body", std::nullopt, std::nullopt, "+1"), "placeholder idx +1 is not a decimal"},
        {spec("body", std::nullopt, std::nullopt, "1\" x=\"2"), "placeholder idx 1\" x=\"2 is not a decimal"},
    };
    // Each bad spec follows a valid title spec, so one invalid entry is expected to refuse the
    // whole batch.
    for (const auto& [bad, message] : cases) {
        const auto refused = add_placeholder_shapes_to_slide_xml(kSlide, {spec("title"), bad});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, ErrorKind::InvalidInput);
        EXPECT_NE(refused.error().message.find(message), std::string::npos) << refused.error().message;
    }
    // All upper bounds pass together, with 4294967295 as the largest idx accepted.
    EXPECT_TRUE(check_placeholder_spec(spec("pic", "vert", "quarter", "4294967295")));
    // A slide without a shape tree has nowhere to insert, which is an input error rather than a
    // decode error.
    EXPECT_EQ(add_placeholder_shapes_to_slide_xml("<p:sld/>", {spec("title")}).error().display(),
              "invalid input: slide XML is missing </p:spTree>");
}

// Three placeholders and one plain shape. The title carries a hyperlink and tags referenced by
// relationship ids, and the body has an extension that uses extra prefixes.
constexpr std::string_view kLayout =
    R"(<p:sldLayout xmlns:a="urn:a" xmlns:p="urn:p" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:a14="urn:a14" xmlns:custom="urn:custom"><p:cSld><p:spTree>)"
    R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/></p:nvGrpSpPr>)"
    R"(<p:sp><p:nvSpPr><p:cNvPr id="9" name="Title 1"><a:hlinkClick r:id="rId5"/></p:cNvPr>)"
    R"(<p:nvPr><p:ph type="title"/><p:custDataLst><p:tags r:id="rId6"/></p:custDataLst></p:nvPr></p:nvSpPr>)"
    R"(<p:spPr><a:xfrm><a:off x="1" y="1"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>Click</a:t></a:r>)"
    R"(</a:p></p:txBody></p:sp>)"
    R"(<p:sp><p:nvSpPr><p:cNvPr id="10" name="Date"/><p:nvPr><p:ph type="dt" sz="half"/></p:nvPr></p:nvSpPr></p:sp>)"
    R"(<p:sp><p:nvSpPr><p:cNvPr id="11" name="Body"><a:extLst><a:ext><a14:x custom:y="1"/></a:ext></a:extLst>)"
    R"(</p:cNvPr><p:nvPr><p:ph idx="1" orient="vert"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>)"
    R"(<p:sp><p:nvSpPr><p:cNvPr id="12" name="Plain"/><p:nvPr/></p:nvSpPr></p:sp>)"
    R"(</p:spTree></p:cSld></p:sldLayout>)";

TEST(LayoutPlaceholders, SpecsOfEveryPlaceholder) {
    const auto specs = placeholder_specs_from_layout_xml(kLayout);
    // The shape without a ph element is skipped. Attributes that ph leaves out, such as the body's
    // type, stay nullopt.
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0].placeholder_type, "title");
    EXPECT_EQ(specs[1].placeholder_size, "half");
    EXPECT_EQ(specs[2].placeholder_type, std::nullopt);
    EXPECT_EQ(specs[2].placeholder_idx, "1");
    EXPECT_EQ(specs[2].placeholder_orient, "vert");
}

TEST(LayoutPlaceholders, CopiesCarryNoForeignReferencesAndDeclareTheirPrefixes) {
    // Two copies come back for three placeholders, taking ids 2 and 3 from the given start. The
    // title's xfrm and text are replaced by an empty spPr and an empty body, and its hyperlink and
    // tags go while their parents stay, left empty.
    const auto copies = placeholder_shapes_from_layout_xml(kLayout, 2);
    ASSERT_TRUE(copies) << copies.error().display();
    // The layout binds a and p to other URIs than a slide root does, so a copy that uses them
    // declares them (the empty text body is the slide's own, in the slide root's a); r needs
    // nothing (the only elements that used it are gone), and neither does an unused prefix.
    EXPECT_EQ(*copies,
              R"(<p:sp xmlns:p="urn:p"><p:nvSpPr><p:cNvPr id="2" name="Title 1"></p:cNvPr>)"
              R"(<p:nvPr><p:ph type="title"/><p:custDataLst></p:custDataLst></p:nvPr></p:nvSpPr><p:spPr/>)"
              R"(<p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>)"
              R"(<p:sp xmlns:a="urn:a" xmlns:a14="urn:a14" xmlns:custom="urn:custom" xmlns:p="urn:p"><p:nvSpPr>)"
              R"(<p:cNvPr id="3" name="Body"><a:extLst><a:ext><a14:x custom:y="1"/></a:ext></a:extLst></p:cNvPr>)"
              R"(<p:nvPr><p:ph idx="1" orient="vert"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>)");
}

TEST(PlaceholderJson, ReadsTheListAndSaysWhereItFails) {
    // An explicit null and an absent field both read as nullopt, and an empty object is a spec
    // with nothing set.
    const auto specs = read_placeholder_specs_json(
        R"([{"placeholder_type": "title", "placeholder_idx": null}, {"placeholder_orient": "vert"}, {}])");
    ASSERT_TRUE(specs) << specs.error().message;
    ASSERT_EQ(specs->size(), 3u);
    EXPECT_EQ((*specs)[0].placeholder_type, "title");
    EXPECT_EQ((*specs)[0].placeholder_idx, std::nullopt);
    EXPECT_EQ((*specs)[1].placeholder_orient, "vert");
    EXPECT_TRUE(read_placeholder_specs_json("[]")->empty());

    const std::pair<std::string, std::string_view> failures[] = {
        {R"([{"placeholder_type": 5}])", "invalid type: integer `5`, expected a string or null at line 1 column 24"},
        {"[\n {\"placeholder_typo\": \"x\"}]", "unknown field `placeholder_typo`"},
        {R"([{"placeholder_idx": "1", "placeholder_idx": "2"}])", "duplicate field `placeholder_idx`"},
        {R"({"placeholder_type": "title"})", "invalid type: map, expected a list of placeholder objects"},
        {R"(["title"])", "invalid type: string \"title\", expected a placeholder object"},
        {"[{\"placeholder_type\": \"title\"", "at line 1 column 30"},
        {"[} ", "syntax error while parsing value"},
        {"", "at line 1 column 1"},
        {std::string(100, '[') + std::string(100, ']'), "invalid type: sequence, expected a placeholder object at line 1 column 2"},
    };
    for (const auto& [text, message] : failures) {
        const auto refused = read_placeholder_specs_json(text);
        ASSERT_FALSE(refused) << text;
        EXPECT_NE(refused.error().message.find(message), std::string::npos) << refused.error().message;
    }
}

}  // namespace
}  // namespace varnex
