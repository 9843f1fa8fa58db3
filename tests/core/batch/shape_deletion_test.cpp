/*
 * Tests delete_shapes_in_slide, which in one call removes top-level shapes by index and group
 * children by (group id, child id) pairs. It returns the new XML and the relationship ids that
 * nothing left on the slide still references. It also tests remove_animation_of_shapes, which
 * prunes timing that targets removed shape ids, and relationship_ids_in_xml, which collects
 * relationship references. The local helpers build small slides whose shapes carry explicit cNvPr
 * ids, so every address in a case can be read off the fixture. Indices refer to the slide as it
 * was before any deletion, and repeated or unknown addresses are errors.
 */
#include "batch/shape_deletion.hpp"

#include <gtest/gtest.h>

#include <string>

#include "batch/animation_pruning.hpp"
#include "support/fragments.hpp"

namespace varnex {
namespace {

using testing::expect_error;

// after_tree is placed after p:cSld inside p:sld, where the animation tests put p:timing and one
// case puts an extLst that still references an image.
std::string slide(std::string_view tree, std::string_view after_tree = "") {
    return "<p:sld xmlns:a=\"a\" xmlns:p=\"p\" xmlns:r=\"r\"><p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>" +
           std::string(tree) + "</p:spTree></p:cSld>" + std::string(after_tree) + "</p:sld>";
}
// extra is placed inside p:cNvPr, which lets a plain shape carry a hyperlink's relationship
// reference.
std::string sp(int id, std::string_view extra = "") {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"S\">" + std::string(extra) +
           "</p:cNvPr></p:nvSpPr><p:spPr/></p:sp>";
}
// The image is referenced through r:embed, so two pictures given the same id share one
// relationship.
std::string pic(int id, std::string_view relationship) {
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) +
           "\" name=\"P\"/></p:nvPicPr><p:blipFill><a:blip r:embed=\"" + std::string(relationship) +
           "\"/></p:blipFill><p:spPr/></p:pic>";
}
// The group's id is what GroupChildDeletion pairs name; the children's own ids name which child
// goes.
std::string group(int id, std::string_view children) {
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"G\"/></p:nvGrpSpPr><p:grpSpPr/>" +
           std::string(children) + "</p:grpSp>";
}

// The first list of ShapeDeletions holds top-level indices and the second holds group-child pairs;
// each helper fills only one of them.
ShapeDeletions indices(std::vector<std::uint64_t> shape_indices) { return ShapeDeletions{std::move(shape_indices), {}}; }
ShapeDeletions children(std::vector<GroupChildDeletion> pairs) { return ShapeDeletions{{}, std::move(pairs)}; }

void expect_deleted(const Result<ShapeDeletionResult>& result, const std::string& xml, const RelationshipIds& released,
                    std::string_view context) {
    ASSERT_TRUE(result) << context << ": " << result.error().display();
    EXPECT_EQ(result->xml, xml) << context;
    EXPECT_EQ(result->released_relationship_ids, released) << context;
}

TEST(ShapeDeletion, RemovesShapesAddressedOnTheSlideAsGiven) {
    // The "\n" text between shapes is not part of any shape, so it survives deletion; deleting
    // indices 0 and 1 leaves "\n\n" before sp(7).
    const std::string tree = sp(2) + "\n" + group(4, sp(5) + sp(6)) + "\n" + sp(7);
    struct Case {
        std::string_view name;
        ShapeDeletions deletions;
        std::string expected;
    };
    const Case cases[] = {
        {"two indices of the slide before any deletion", indices({0, 1}), "\n\n" + sp(7)},
        {"in any order", indices({2, 0}), "\n" + group(4, sp(5) + sp(6)) + "\n"},
        {"a group child by ids", children({{4, 6}}), sp(2) + "\n" + group(4, sp(5)) + "\n" + sp(7)},
        {"a child of a group deleted as well", ShapeDeletions{{1}, {{4, 5}}}, sp(2) + "\n\n" + sp(7)},
    };
    // Every case expects no released relationship ids, because these shapes reference none.
    for (const Case& c : cases)
        expect_deleted(delete_shapes_in_slide(slide(tree), c.deletions), slide(c.expected), {}, c.name);

    // The index counts as the summaries do: an mc:AlternateContent block is not a shape.
    const std::string alternate = "<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice>" + sp(3) +
                                  "</mc:Choice></mc:AlternateContent>";
    // Index 1 is sp(7), not the alternate-content block, so sp(7) goes and the block stays.
    expect_deleted(delete_shapes_in_slide(slide(sp(2) + alternate + sp(7)), indices({1})), slide(sp(2) + alternate), {},
                   "alternate content");
    // Groups are found by id at any depth.
    expect_deleted(delete_shapes_in_slide(slide(group(4, group(8, sp(9) + sp(10)))), children({{8, 9}})),
                   slide(group(4, group(8, sp(10)))), {}, "nested group");
}

// The slide has three top-level shapes (indices 0 to 2), one group with id 4 and one child with id
// 5.
TEST(ShapeDeletion, RefusesAddressesThatAreMissingOrRepeated) {
    const std::string xml = slide(sp(2) + group(4, sp(5)) + sp(7));
    expect_error(delete_shapes_in_slide(xml, indices({0, 0})), ErrorKind::InvalidInput,
                 "shape index 0 is deleted more than once");
    expect_error(delete_shapes_in_slide(xml, indices({3})), ErrorKind::InvalidInput, "shape index 3 was not found");
    // Id 2 belongs to a plain shape, so it is not found as a group.
    expect_error(delete_shapes_in_slide(xml, children({{2, 5}})), ErrorKind::InvalidInput,
                 "group shape id 2 was not found");
    // Id 7 exists, but at top level rather than inside group 4.
    expect_error(delete_shapes_in_slide(xml, children({{4, 7}})), ErrorKind::InvalidInput,
                 "group child shape id 7 was not found in group 4");
    expect_error(delete_shapes_in_slide(xml, children({{4, 5}, {4, 5}})), ErrorKind::InvalidInput,
                 "group child shape id 5 in group 4 is deleted more than once");
    // The slide is cut off inside a shape, which fails as a text-decode error at end of input
    // rather than as a plain Xml error.
    expect_error(delete_shapes_in_slide("<p:sld><p:cSld><p:spTree>" + sp(2) + "<p:sp><p:nvSpPr>", indices({1})),
                 ErrorKind::XmlTextDecode, "unexpected EOF while deleting shape");
    expect_error(delete_shapes_in_slide("<p:sld><p:spTree></p:sld>", indices({0})), ErrorKind::Xml);
}

TEST(ShapeDeletion, ReleasesRelationshipsNothingLeftReferences) {
    const std::string link = "<a:hlinkClick r:id=\"rId4\"/>";
    // Pictures 1 and 2 share rId3, and shape 3 holds the hyperlink rId4.
    const std::string tree = pic(2, "rId2") + pic(3, "rId3") + pic(5, "rId3") + sp(6, link);
    // A failed deletion yields a "failed" id, so the error shows in the comparison output instead
    // of crashing on a dereference.
    const auto released = [&](std::vector<std::uint64_t> which) {
        auto result = delete_shapes_in_slide(slide(tree), indices(std::move(which)));
        return result ? result->released_relationship_ids : RelationshipIds{"failed"};
    };
    EXPECT_EQ(released({0}), (RelationshipIds{"rId2"}));
    // Picture 2 still references rId3, so deleting index 1 alone releases nothing; deleting both
    // pictures releases it.
    EXPECT_EQ(released({1}), RelationshipIds{});  // the image is shared
    EXPECT_EQ(released({1, 2}), (RelationshipIds{"rId3"}));
    EXPECT_EQ(released({3}), (RelationshipIds{"rId4"}));
    // A reference outside the shape tree keeps it too.
    const auto kept = delete_shapes_in_slide(slide(tree, "<p:extLst><p:ext r:id=\"rId2\"/></p:extLst>"), indices({0}));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->released_relationship_ids.empty());

    RelationshipIds ids;
    // r:id, r:embed and o:link count as references, and &amp; is decoded to &. A plain id, spid
    // and an xmlns:id declaration do not count.
    ASSERT_TRUE(relationship_ids_in_xml("<x r:id='a&amp;b' r:embed=\"e\" o:link=\"l\" id=\"no\" spid=\"no\" xmlns:id=\"no\"/>")
                    .map([&](RelationshipIds found) { ids = std::move(found); }));
    EXPECT_EQ(ids, (RelationshipIds{"a&b", "e", "l"}));
}

// ---- Animation ---------------------------------------------------------------------------------

std::string effect(int shape_id) {
    // One entrance effect, started on click, whose set behavior targets shape_id through p:spTgt
    // spid.
    return "<p:par><p:cTn id=\"5\" presetClass=\"entr\" nodeType=\"clickEffect\"><p:stCondLst><p:cond delay=\"0\"/>"
           "</p:stCondLst><p:childTnLst><p:set><p:cBhvr><p:cTn id=\"6\" dur=\"1\"/><p:tgtEl><p:spTgt spid=\"" +
           std::to_string(shape_id) + "\"/></p:tgtEl></p:cBhvr></p:set></p:childTnLst></p:cTn></p:par>";
}
// A click group with an indefinite start delay; it holds the effects that play on one click.
std::string click(std::string_view effects) {
    return "<p:par><p:cTn id=\"3\" fill=\"hold\"><p:stCondLst><p:cond delay=\"indefinite\"/></p:stCondLst><p:childTnLst>" +
           std::string(effects) + "</p:childTnLst></p:cTn></p:par>";
}
// An interactive sequence started by clicking shape_id; its clicks run only on that trigger.
std::string trigger(int shape_id, std::string_view clicks) {
    return "<p:seq><p:cTn id=\"9\" nodeType=\"interactiveSeq\"><p:stCondLst><p:cond evt=\"onClick\"><p:tgtEl>"
           "<p:spTgt spid=\"" +
           std::to_string(shape_id) + "\"/></p:tgtEl></p:cond></p:stCondLst><p:childTnLst>" + std::string(clicks) +
           "</p:childTnLst></p:cTn></p:seq>";
}
// The main sequence holds the clicks, and triggers follow it under the root node. A p:bldLst is
// written only when builds is non-empty, so a case can describe timing that has no build list.
std::string timing(std::string_view clicks, std::string_view builds, std::string_view triggers = "") {
    return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" nodeType=\"tmRoot\"><p:childTnLst><p:seq concurrent=\"1\">"
           "<p:cTn id=\"2\" nodeType=\"mainSeq\"><p:childTnLst>" +
           std::string(clicks) +
           "</p:childTnLst></p:cTn><p:prevCondLst><p:cond evt=\"onPrev\"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond>"
           "</p:prevCondLst></p:seq>" +
           std::string(triggers) + "</p:childTnLst></p:cTn></p:par></p:tnLst>" +
           (builds.empty() ? "" : "<p:bldLst>" + std::string(builds) + "</p:bldLst>") + "</p:timing>";
}
std::string build(int shape_id) { return "<p:bldP spid=\"" + std::to_string(shape_id) + "\" grpId=\"0\"/>"; }

// Removing an effect that leaves its click group empty removes that group too, along with the
// shape's p:bldP. Once no animation is left, the whole p:timing goes, so the expected after_tree
// is "".
TEST(AnimationPruning, RemovesWhatTargetsRemovedShapesAndWhatIsLeftEmpty) {
    struct Case {
        std::string_view name;
        std::string timing;
        std::unordered_set<std::uint64_t> removed;
        std::string expected;
    };
    const Case cases[] = {
        {"an effect, its empty click group and its build entry",
         timing(click(effect(4)) + click(effect(5)), build(4) + build(5)), {4},
         timing(click(effect(5)), build(5))},
        {"one of two effects of a click", timing(click(effect(4) + effect(5)), build(4) + build(5)), {5},
         timing(click(effect(4)), build(4))},
        {"the last animation takes the timing with it", timing(click(effect(4)) + click(effect(5)), build(4) + build(5)),
         {4, 5}, ""},
        {"a build list left empty goes, the time nodes stay", timing(click(effect(4)), build(7)), {7},
         timing(click(effect(4)), "")},
        {"a trigger on a removed shape takes its sequence", timing(click(effect(4)), build(4), trigger(6, click(effect(4)))),
         {6}, timing(click(effect(4)), build(4))},
        {"other shapes' animation stays as it is", timing(click(effect(4)), build(4)), {9}, timing(click(effect(4)), build(4))},
    };
    for (const Case& c : cases) {
        // c.removed holds shape ids, not indices.
        const auto result = remove_animation_of_shapes(slide(sp(2), c.timing), c.removed);
        ASSERT_TRUE(result) << c.name << ": " << result.error().display();
        EXPECT_EQ(*result, slide(sp(2), c.expected)) << c.name;
    }
}

// Index 1 is group 3, so its child shape 4 is deleted with it. The animation of shape 4 goes too,
// although shape 4 was not named in the deletion, while shape 6's animation and build entry stay.
TEST(AnimationPruning, DeletingAShapeRemovesItsAnimation) {
    const std::string animated = timing(click(effect(4)) + click(effect(6)), build(4) + build(6));
    const auto result = delete_shapes_in_slide(slide(sp(2) + group(3, sp(4)) + sp(6), animated), indices({1}));
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->xml, slide(sp(2) + sp(6), timing(click(effect(6)), build(6))));
}

}  // namespace
}  // namespace varnex
