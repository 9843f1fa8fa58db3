#include "shapes/shape_tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnex {
namespace {

TEST(LargestShapeId, ReadsWholeQuoteAwareAttributes) {
    const std::pair<std::string_view, std::uint64_t> cases[] = {
        {"<p:spTree/>", 0},
        {R"(<p:cNvPr id="2"/><p:cNvPr id="7" name="x"/><p:cNvPr id="3"/>)", 7},
        {R"(<p:cNvPr name="a > b" id="9"/>)", 9},            // '>' inside a value
        {R"(<p:cNvPr name='say "id=&quot;99&quot;"' id="4"/>)", 4},
        {R"(<p:cNvPr spid="50" xml:id="60" id="5"/>)", 5},  // only the attribute named id
        {R"(<p:cNvPrX id="80"/><p:cNvPr id="6">)", 6},      // another element's name
        {R"(<p:cNvPr id="x1"/><p:cNvPr id="3"/>)", 3},
    };
    for (const auto& [xml, expected] : cases) EXPECT_EQ(largest_shape_id(xml), expected) << xml;
}

TEST(AllocateShapeIds, StopsAtTheUnsigned32BitEnd) {
    EXPECT_EQ(allocate_shape_ids(R"(<p:cNvPr id="4294967294"/>)").value(), 4294967295u);
    EXPECT_FALSE(allocate_shape_ids(R"(<p:cNvPr id="4294967294"/>)", 2));
    const auto refused = allocate_shape_ids(R"(<p:cNvPr id="18446744073709551615"/>)");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::InvalidInput);
}

TEST(InsertIntoSlideShapeTree, GoesLastBeforeATrailingExtensionList) {
    EXPECT_EQ(insert_into_slide_shape_tree("<p:spTree><p:sp/></p:spTree>", "<new/>").value(),
              "<p:spTree><p:sp/><new/></p:spTree>");
    EXPECT_EQ(insert_into_slide_shape_tree(
                  "<p:spTree><p:sp><p:nvPr><p:extLst/></p:nvPr></p:sp><p:extLst><p:ext/></p:extLst>\n</p:spTree>",
                  "<new/>")
                  .value(),
              "<p:spTree><p:sp><p:nvPr><p:extLst/></p:nvPr></p:sp><new/><p:extLst><p:ext/></p:extLst>\n</p:spTree>");
    // An extension list inside the last shape is not the tree's own.
    EXPECT_EQ(insert_into_slide_shape_tree("<p:spTree><p:sp><p:extLst></p:extLst></p:sp></p:spTree>", "<n/>").value(),
              "<p:spTree><p:sp><p:extLst></p:extLst></p:sp><n/></p:spTree>");
    const auto missing = insert_into_slide_shape_tree("<p:cSld/>", "<n/>");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(), "invalid input: slide XML is missing </p:spTree>");
}

}  // namespace
}  // namespace varnex
