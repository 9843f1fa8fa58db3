/*
 * Checks that the largest cNvPr id is read from whole, quote-aware attributes of that exact
 * element and attribute name. It also checks that new shape ids are handed out only while they
 * still fit in an unsigned 32-bit value.
 */
#include "shapes/shape_tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnex {
namespace {

TEST(LargestShapeId, ReadsWholeQuoteAwareAttributes) {
    // Each case pairs XML with the expected largest id. A tree with no cNvPr gives 0, and an id
    // that is not a decimal, like x1, is skipped without ending the scan.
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
    // After 4294967294 one more id fits (4294967295), but a second would pass the 32-bit end, so
    // asking for two fails.
    EXPECT_FALSE(allocate_shape_ids(R"(<p:cNvPr id="4294967294"/>)", 2));
    const auto refused = allocate_shape_ids(R"(<p:cNvPr id="18446744073709551615"/>)");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::InvalidInput);
}

}  // namespace
}  // namespace varnex
