/*
 * Exercises the helpers that name and register new package parts. They pick numbered slide and
 * part names around names already taken, comparing them without regard to case, and they find the
 * next relationship id. They also write content-type overrides, find the source part of a
 * relationships file, and rewrite content types and hyperlinks when slides are deleted. A numeric
 * suffix with no successor is expected to fail as invalid input rather than wrap.
 */
#include "slides/new_parts.hpp"

#include <gtest/gtest.h>

#include <string>

#include "slides/slide_delete.hpp"

namespace varnex {
namespace {

// Collects literal names into a TakenNames through insert, which is all these cases need from it.
TakenNames taken_names(std::initializer_list<std::string_view> names) {
    TakenNames taken;
    for (const auto name : names) taken.insert(name);
    return taken;
}

TEST(NewSlidePartName, LargestPlusOneMovedPastTakenNamesInAnyCase) {
    const std::vector<std::string> slides{"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide7.xml"};
    EXPECT_EQ(new_slide_part_name(slides, TakenNames{}).value(), "ppt/slides/slide8.xml");
    EXPECT_EQ(new_slide_part_name({}, TakenNames{}).value(), "ppt/slides/slide1.xml");
    // Slide8 is taken under another case, and slide9 is taken only through its relationships file,
    // so 7 + 1 moves past both to slide10.
    const auto taken = taken_names({"PPT/Slides/Slide8.xml", "ppt/slides/_rels/slide9.xml.rels"});
    EXPECT_EQ(new_slide_part_name(slides, taken).value(), "ppt/slides/slide10.xml");
    // A suffix at the 64-bit maximum has no successor, so naming fails instead of wrapping around.
    const auto overflow = new_slide_part_name({"ppt/slides/slide18446744073709551615.xml"}, TakenNames{});
    ASSERT_FALSE(overflow);
    EXPECT_EQ(overflow.error().kind, ErrorKind::InvalidInput);
}

TEST(NextFreeNumberedPart, LowestFreeNumberInTheSameFolder) {
    const auto taken = taken_names({"ppt/charts/chart1.xml", "ppt/charts/Chart3.xml", "ppt/charts/_rels/chart2.xml.rels",
                                    "ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx"});
    // The number in the given name plays no part. Chart1 and Chart3 are taken regardless of case,
    // and chart2 counts as taken through its rels file, so the lowest free number is 4.
    EXPECT_EQ(next_free_numbered_part(taken, "ppt/charts/chart7.xml").value(), "ppt/charts/chart4.xml");
    // The embedded workbook's folder holds only number 1, so the same base name gets 2.
    EXPECT_EQ(next_free_numbered_part(taken, "ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx").value(),
              "ppt/embeddings/Microsoft_Excel_Worksheet2.xlsx");
    // A name that ends without digits gets 1 appended.
    EXPECT_EQ(next_free_numbered_part(taken, "ppt/notes/notes").value(), "ppt/notes/notes1");
}

TEST(AllocateRelationshipId, CheckedLargestPlusOne) {
    EXPECT_EQ(allocate_relationship_id("<Relationships/>").value(), "rId1");
    // Entries that are not rId plus a number, such as x, are ignored; the largest, 10, gives
    // rId11.
    EXPECT_EQ(allocate_relationship_id(R"(<R><Relationship Id="rId9"/><Relationship Id="rId10"/><Relationship Id="x"/></R>)")
                  .value(),
              "rId11");
    const auto overflow = allocate_relationship_id(R"(<R><Relationship Id="rId18446744073709551615"/></R>)");
    ASSERT_FALSE(overflow);
    // The message names the number that could not be incremented.
    EXPECT_EQ(overflow.error().display(),
              "invalid input: relationship id number 18446744073709551615 has no successor");
}

TEST(DeclarePartOverride, NeverTwiceForOneNameInAnyCase) {
    constexpr std::string_view kTypes = R"(<Types><Override PartName="/PPT/slides/slide4.xml" ContentType="old"/></Types>)";
    // An override whose PartName differs only in case is updated in place and keeps its stored
    // spelling, so a name is never declared twice.
    EXPECT_EQ(declare_part_override(kTypes, "/ppt/slides/slide4.xml", "new").value(),
              R"(<Types><Override PartName="/PPT/slides/slide4.xml" ContentType="new"/></Types>)");
    // A new override is appended just before </Types>, with its content type XML-escaped.
    EXPECT_EQ(declare_part_override(kTypes, "/ppt/slides/slide5.xml", "a&b").value(),
              R"(<Types><Override PartName="/PPT/slides/slide4.xml" ContentType="old"/>)"
              R"(<Override PartName="/ppt/slides/slide5.xml" ContentType="a&amp;b"/></Types>)");
    // Without a closing </Types> there is no place to append, so the call fails as a decode error.
    EXPECT_EQ(declare_part_override("<Types>", "/x", "y").error().display(),
              "xml text decode error: expected closing marker </Types>");
}

TEST(RelationshipsSourcePart, DerivedFromTheRelsFolder) {
    // The package-level _rels/.rels maps to the empty name. A .rels file not directly inside a
    // _rels folder, or nested below one, has no source.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"_rels/.rels", ""},
        {"ppt/slides/_rels/slide2.xml.rels", "ppt/slides/slide2.xml"},
        {"ppt/_rels/presentation.xml.rels", "ppt/presentation.xml"},
        {"_rels/item.xml.rels", "item.xml"},
        {"ppt/slides/slide2.xml.rels", std::nullopt},
        {"ppt/_rels/sub/x.rels", std::nullopt},
    };
    for (const auto& [name, source] : cases) EXPECT_EQ(relationships_source_part(name), source) << name;
}

TEST(SlideDeletionRewriters, DropOnlyWhatNamesRemovedThings) {
    // The removed part matches its PartName despite the different case and the leading slash, and
    // Default entries stay untouched.
    EXPECT_EQ(rewrite_content_types_for_slide_deletion(
                  R"(<Types><Default Extension="png"/><Override PartName="/ppt/slides/Slide2.xml"/>)"
                  R"(<Override PartName="/ppt/slides/slide3.xml"/></Types>)",
                  {"ppt/slides/slide2.xml"})
                  .value(),
              R"(<Types><Default Extension="png"/><Override PartName="/ppt/slides/slide3.xml"/></Types>)");
    // Both hyperlink elements naming removed relationships are dropped whole, together with the
    // sound inside the hover, even though rId9 is not in the list.
    EXPECT_EQ(drop_hyperlinks_to_relationships(
                  R"(<p:cNvPr id="2" name="x"><a:hlinkClick r:id="rId3" action="ppaction://hlinksldjump"/>)"
                  R"(<a:hlinkHover r:id="rId4"><a:snd r:embed="rId9"/></a:hlinkHover></p:cNvPr>)",
                  {"rId3", "rId4"})
                  .value(),
              R"(<p:cNvPr id="2" name="x"></p:cNvPr>)");
}

}  // namespace
}  // namespace varnex
