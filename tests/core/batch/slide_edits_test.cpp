#include "batch/slide_edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "batch/slide_reorder.hpp"
#include "support/fragments.hpp"

namespace varnex {
namespace {

using testing::cell;
using testing::expect_error;
using testing::slide;
using testing::table;

std::string presentation(std::string_view list) {
    return "<p:presentation xmlns:p='p' xmlns:r='r'><p:sldMasterIdLst/>" + std::string(list) +
           "<p:notesSz cx='1' cy='2'/></p:presentation>";
}
std::string slide_id(int n) { return "<p:sldId id=\"" + std::to_string(255 + n) + "\" r:id=\"rId" + std::to_string(n) + "\"/>"; }

TEST(SlideReorder, PutsTheSlideIdsInTheGivenOrder) {
    const std::string list = "<p:sldIdLst>\n  " + slide_id(1) + "<!--c-->" + slide_id(2) + "\n  " + slide_id(3) +
                             "</p:sldIdLst>";
    const auto moved = reorder_slide_id_list(presentation(list), {2, 0, 1});
    ASSERT_TRUE(moved) << moved.error().display();
    EXPECT_EQ(moved->xml, presentation("<p:sldIdLst>\n  " + slide_id(3) + "<!--c-->" + slide_id(1) + "\n  " +
                                       slide_id(2) + "</p:sldIdLst>"));
    EXPECT_EQ(moved->count, 1u);

    const auto same = reorder_slide_id_list(presentation(list), {0, 1, 2});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->xml, presentation(list));
    EXPECT_EQ(same->count, 0u);

    // Elements with content move whole.
    const std::string long_form = "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"><p:extLst/></p:sldId>" + slide_id(2) +
                                  "</p:sldIdLst>";
    EXPECT_EQ(reorder_slide_id_list(presentation(long_form), {1, 0}).value().xml,
              presentation("<p:sldIdLst>" + slide_id(2) + "<p:sldId id=\"256\" r:id=\"rId1\"><p:extLst/></p:sldId></p:sldIdLst>"));
    EXPECT_EQ(reorder_slide_id_list(presentation("<p:sldIdLst/>"), {}).value().count, 0u);
}

TEST(SlideReorder, RefusesOrdersThatDoNotFitTheList) {
    const std::string xml = presentation("<p:sldIdLst>" + slide_id(1) + slide_id(2) + slide_id(3) + "</p:sldIdLst>");
    expect_error(reorder_slide_id_list(xml, {0, 0, 1}), ErrorKind::InvalidInput, "slide order index 0 is duplicated");
    expect_error(reorder_slide_id_list(xml, {0, 1, 3}), ErrorKind::InvalidInput, "slide order index 3 was not found");
    expect_error(reorder_slide_id_list(xml, {1, 0}), ErrorKind::InvalidInput, "slide order has 2 entries for 3 slides");
    expect_error(reorder_slide_id_list(presentation("<p:sldIdLst/>"), {0}), ErrorKind::InvalidInput,
                 "slide order has 1 entries for 0 slides");
    expect_error(reorder_slide_id_list(presentation(""), {}), ErrorKind::XmlTextDecode,
                 "presentation has no slide id list");
    expect_error(reorder_slide_id_list("<p:presentation><p:sldIdLst><p:sldId id='1'>", {0}), ErrorKind::XmlTextDecode,
                 "unexpected EOF while reading slide id");
    expect_error(reorder_slide_id_list("<p:presentation><p:sldIdLst></p:presentation>", {0}), ErrorKind::Xml);
}

// ---- One slide's operations ------------------------------------------------------------------

std::string text_shape(std::string_view text) {
    return "<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + std::string(text) +
           "</a:t></a:r></a:p></p:txBody></p:sp>";
}

Result<SlideEditsResult> apply(std::string_view xml, const std::vector<EditOperation>& operations) {
    std::vector<const EditOperation*> pointers;
    for (const auto& operation : operations) pointers.push_back(&operation);
    return apply_slide_edit_operations(xml, pointers);
}

TEST(SlideEdits, DeletionsComeLastSoAddressesReferToTheSlideBeforeTheBatch) {
    const std::string xml = slide(text_shape("A") + text_shape("B") + text_shape("C"));
    const auto result = apply(xml, {DeleteShape{.slide_index = 0, .shape_index = 0},
                                    SetShapeText{.slide_index = 0, .shape_index = 1, .replacement = "b"},
                                    DeleteShape{.slide_index = 0, .shape_index = 2}});
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->xml, slide("<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>b</a:t></a:r></a:p>"
                                 "</p:txBody></p:sp>"));
    EXPECT_EQ(result->count, 1u);  // deletions add nothing of their own
}

TEST(SlideEdits, ConsecutiveCellEditsRunInOnePassTheLaterTextWinning) {
    const std::string grid = table({{cell("<a:p><a:r><a:t>a</a:t></a:r></a:p>"), cell("<a:p><a:r><a:t>b</a:t></a:r></a:p>")}});
    const auto edit = [](std::uint64_t col, std::string text) {
        return ReplaceTableCellText{.slide_index = 0, .table_index = 0, .row_index = 0, .col_index = col,
                                    .replacement = std::move(text)};
    };
    const auto result = apply(slide(grid), {edit(0, "x"), edit(1, "y"), edit(0, "z")});
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->xml, slide(table({{cell("<a:p><a:r><a:t>z</a:t></a:r></a:p>"),
                                         cell("<a:p><a:r><a:t>y</a:t></a:r></a:p>")}})));
    EXPECT_EQ(result->count, 2u);
    // Split by another edit, the runs count apart.
    const auto split = apply(slide(grid), {edit(0, "x"), ReplaceTextRun{.slide_index = 0, .run_index = 1, .replacement = "r"},
                                           edit(0, "z")});
    ASSERT_TRUE(split);
    EXPECT_EQ(split->count, 3u);
}

TEST(SlideEdits, EditsRunInBatchOrderEachOnTheTextBefore) {
    const std::string xml = slide(text_shape("A"));
    const auto result = apply(xml, {SetShapeText{.slide_index = 0, .shape_index = 0, .replacement = "one\ntwo"},
                                    SetParagraphText{.slide_index = 0, .shape_index = 0, .paragraph_index = 1,
                                                     .replacement = "2"},
                                    SetShapeGeometry{.slide_index = 0, .shape_index = 9, .geometry = {1, 2, 3, 4}}});
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->xml, slide("<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>one</a:t></a:r></a:p>"
                                 "<a:p><a:r><a:t>2</a:t></a:r></a:p></p:txBody></p:sp>"));
    EXPECT_EQ(result->count, 2u);  // one paragraph replaced, one text set, a geometry edit that matched nothing
    const auto untouched = apply(xml, {SetShapeText{.slide_index = 0, .shape_index = 5, .replacement = "x"}});
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->xml, xml);
    EXPECT_EQ(untouched->count, 0u);
}

TEST(SlideEdits, PackageLevelOperationsNeverReachTheTransformers) {
    const std::string xml = slide(text_shape("A"));
    expect_error(apply(xml, {ReorderSlides{}}), ErrorKind::InvalidInput, "slide reorder reached the slide edit loop");
    for (const EditOperation& operation : {EditOperation(ReorderSlides{}), EditOperation(DeleteShape{}),
                                           EditOperation(DeleteGroupShapeChild{})})
        expect_error(apply_to_slide(xml, operation), ErrorKind::InvalidInput,
                     "package-level edit reached the slide edit loop");
}

template <std::size_t... I>
std::vector<EditOperation> one_of_each(std::index_sequence<I...>) {
    return {EditOperation(std::in_place_index<I>)...};
}

TEST(SlideEdits, OperationsWithoutATransformerAreRefusedByName) {
    const std::set<std::string_view> carried_out = {
        "reorder_slides",     "delete_shape",           "delete_group_shape_child",       "set_shape_text",
        "set_paragraph_text", "replace_text_run",       "set_shape_geometry",             "set_group_shape_child_geometry",
        "replace_table_cell_text"};
    for (const EditOperation& operation : one_of_each(std::make_index_sequence<std::variant_size_v<EditOperation>>())) {
        const std::string_view tag = edit_tag(operation);
        const Status status = check_edit_supported(operation);
        if (carried_out.contains(tag)) {
            EXPECT_TRUE(status) << tag;
        } else {
            ASSERT_FALSE(status) << tag;
            expect_error(status.error(), ErrorKind::InvalidInput, "unsupported edit operation: " + std::string(tag));
            expect_error(apply_to_slide(slide(""), operation), ErrorKind::InvalidInput,
                         "unsupported edit operation: " + std::string(tag));
        }
    }
}

}  // namespace
}  // namespace varnex
