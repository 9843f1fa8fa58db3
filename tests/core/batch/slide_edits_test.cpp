#include "batch/slide_edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/fragments.hpp"

namespace varnex {
namespace {

using testing::cell;
using testing::expect_error;
using testing::slide;
using testing::table;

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

TEST(SlideEdits, ElementByElementGivesWhatWholeSlidePassesGive) {
    const std::string frame = "<a:xfrm><a:off x='1' y='2'/><a:ext cx='3' cy='4'/></a:xfrm>";
    const auto shape = [&](std::string_view text) {
        return "<p:sp><p:nvSpPr><p:cNvPr id='2' name='s'/></p:nvSpPr><p:spPr>" + frame +
               "</p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + std::string(text) + "</a:t></a:r><a:r/></a:p></p:txBody></p:sp>";
    };
    const std::string group = "<p:grpSp><p:nvGrpSpPr><p:cNvPr id='5' name='g'/></p:nvGrpSpPr><p:grpSpPr>" + frame +
                              "</p:grpSpPr>" + shape("g0") + shape("g1") + "</p:grpSp>";
    const std::string grid = "<p:graphicFrame><p:nvGraphicFramePr/><p:xfrm><a:off x='1' y='2'/><a:ext cx='3' cy='4'/></p:xfrm>"
                             "<a:graphic><a:graphicData><a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>c</a:t></a:r></a:p>"
                             "</a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    const std::string xml = "<p:sld xmlns:a='a' xmlns:p='p'><p:cSld><p:spTree>" + shape("a") + group + grid + shape("b") +
                            "</p:spTree></p:cSld></p:sld>";
    const auto text = [](std::uint64_t shape, std::string value) {
        return EditOperation(SetShapeText{.shape_index = shape, .replacement = std::move(value)});
    };
    const auto run = [](std::uint64_t index, std::string value) {
        return EditOperation(ReplaceTextRun{.run_index = index, .replacement = std::move(value)});
    };
    const auto move = [](std::uint64_t shape) {
        return EditOperation(SetShapeGeometry{.shape_index = shape, .geometry = {9, 9, 9, 9}});
    };
    const auto move_child = [](std::uint64_t child) {
        return EditOperation(SetGroupShapeChildGeometry{.child_index = child, .geometry = {8, 8, 8, 8}});
    };
    const auto cell = EditOperation(ReplaceTableCellText{.replacement = "C"});
    const std::vector<std::vector<EditOperation>> sequences = {
        {text(0, "x"), text(0, "y\nz"), SetParagraphText{.shape_index = 0, .paragraph_index = 1, .replacement = "p"}},
        {text(1, "in group"), move(1), move_child(1), text(2, "g1")},           // a group around edited children
        {move(1), text(2, "child of a moved group"), move_child(0)},             // an element inside an edited one
        {text(0, "one\ntwo"), run(2, "after runs changed"), run(0, "r0"), run(1, "r1")},
        {cell, move(2), cell, run(7, "in the table"), text(3, "last")},
        {move(0), move(0), text(0, "same shape"), move(9), run(99, "nowhere")},
    };
    for (std::size_t n = 0; n < sequences.size(); ++n) {
        std::vector<const EditOperation*> operations;
        for (const auto& operation : sequences[n]) operations.push_back(&operation);
        const auto element_wise = apply_slide_edit_operations(xml, operations);
        const auto whole = apply_slide_edit_operations(xml, operations, SlideEditMode::WholeSlide);
        ASSERT_TRUE(element_wise && whole) << n;
        EXPECT_EQ(element_wise->xml, whole->xml) << n;
        EXPECT_EQ(element_wise->count, whole->count) << n;
        EXPECT_NE(element_wise->xml, xml) << n;
    }
    // A slide whose counted elements nest is edited whole, with the same result.
    const std::string nested = slide(text_shape("<x/>").replace(text_shape("<x/>").find("<p:spPr/>"), 0, text_shape("in")));
    const EditOperation set = text(1, "inner");
    const std::vector<const EditOperation*> one = {&set};
    EXPECT_EQ(apply_slide_edit_operations(nested, one)->xml,
              apply_slide_edit_operations(nested, one, SlideEditMode::WholeSlide)->xml);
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
        "replace_table_cell_text", "set_text_run_bold",     "set_text_run_italic",            "set_text_run_underline",
        "set_text_run_font_size",  "set_text_run_font_name", "set_text_run_formatting",       "set_paragraph_properties",
        "set_paragraph_font_properties", "set_text_frame_properties"};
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
