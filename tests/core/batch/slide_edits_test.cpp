/*
 * Tests apply_slide_edit_operations, which applies an ordered batch of EditOperation values to one
 * slide's XML and returns the new XML with a summed count. Edits run in batch order, each on the
 * text the previous ones left, while shape deletions are held to the end, so their indices refer
 * to the slide before the batch. The default mode edits element by element;
 * SlideEditMode::WholeSlide rewrites the whole slide per pass. Many mixed sequences are run in
 * both modes and must give equal XML and counts. Operations that act on the whole package are
 * refused on reaching the slide loop.
 */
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
    // One paragraph with one run. The shape has an empty nvSpPr and so no id.
    return "<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + std::string(text) +
           "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// The operations are passed by address, so the vector must outlive the call; here it does, because
// the call returns before the temporary vector is destroyed.
Result<SlideEditsResult> apply(std::string_view xml, const std::vector<EditOperation>& operations) {
    std::vector<const EditOperation*> pointers;
    for (const auto& operation : operations) pointers.push_back(&operation);
    return apply_slide_edit_operations(xml, pointers);
}

TEST(SlideEdits, DeletionsComeLastSoAddressesReferToTheSlideBeforeTheBatch) {
    const std::string xml = slide(text_shape("A") + text_shape("B") + text_shape("C"));
    // Tracing the batch: SetShapeText sees shape 1 as "B" and sets it to "b", then shapes 0 ("A")
    // and 2 ("C") are deleted, so only the edited shape is left.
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
    // Three cell edits in a row run as one pass: cell 0 ends as "z", and the count is 2, one per
    // cell changed, not 3.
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
    // "one\ntwo" makes two paragraphs, and SetParagraphText then replaces the new paragraph 1. The
    // geometry edit on index 9 matches nothing, which adds 0 and raises no error.
    const auto result = apply(xml, {SetShapeText{.slide_index = 0, .shape_index = 0, .replacement = "one\ntwo"},
                                    SetParagraphText{.slide_index = 0, .shape_index = 0, .paragraph_index = 1,
                                                     .replacement = "2"},
                                    SetShapeGeometry{.slide_index = 0, .shape_index = 9, .geometry = {1, 2, 3, 4}}});
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->xml, slide("<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>one</a:t></a:r></a:p>"
                                 "<a:p><a:r><a:t>2</a:t></a:r></a:p></p:txBody></p:sp>"));
    EXPECT_EQ(result->count, 2u);  // one paragraph replaced, one text set, a geometry edit that matched nothing
    // A shape index past the end leaves the slide byte-for-byte the same and counts 0.
    const auto untouched = apply(xml, {SetShapeText{.slide_index = 0, .shape_index = 5, .replacement = "x"}});
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->xml, xml);
    EXPECT_EQ(untouched->count, 0u);
}

// Every shape has a text run followed by an empty run, so run indices across the slide move
// whenever text edits add or remove runs. The slide mixes a top-level shape, a group of two
// shapes, a table frame and another shape.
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
    // Fields left out of the designated initializers keep their defaults, so slide, table, row and
    // column indices default as in the cell operation below.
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
    // The sequences mix edits on a shape and then on its paragraphs, edits inside and around a
    // moved group, edits made after runs are added, split or rewritten, and addresses that match
    // nothing.
    const std::vector<std::vector<EditOperation>> sequences = {
        {text(0, "x"), text(0, "y\nz"), SetParagraphText{.shape_index = 0, .paragraph_index = 1, .replacement = "p"}},
        {text(1, "in group"), move(1), move_child(1), text(2, "g1")},           // a group around edited children
        {move(1), text(2, "child of a moved group"), move_child(0)},             // an element inside an edited one
        {text(0, "one\ntwo"), run(2, "after runs changed"), run(0, "r0"), run(1, "r1")},
        {cell, move(2), cell, run(7, "in the table"), text(3, "last")},
        {move(0), move(0), text(0, "same shape"), move(9), run(99, "nowhere")},
        // runs added or split before an edit that counts runs
        {run(0, "a\vb"), run(2, "after a split run")},
        {AppendTextRun{.shape_index = 0, .paragraph_index = 0, .text = "t"}, run(2, "after an added run")},
        {AppendParagraphText{.shape_index = 3, .text = "p\nq"}, run(9, "added"), text(2, "g1")},
        {InsertParagraphLineBreak{.shape_index = 1, .paragraph_index = 0, .run_slot = 1}, run(3, "r3"),
         SetGroupShapeChildRunText{.child_index = 1, .run_index = 1, .replacement = "c\vd"}, run(4, "r4")},
        {SetGroupShapeChildText{.child_index = 0, .replacement = "x\ny"}, text(1, "g0"), move_child(0),
         SetGroupShapeChildParagraphText{.child_index = 0, .paragraph_index = 1, .replacement = "&"}, run(2, "r")},
        {move(1), SetGroupShapeChildText{.child_index = 1, .replacement = "in a moved group"}},
    };
    // Each sequence must change the slide (the EXPECT_NE), so no sequence passes trivially by
    // being a no-op in both modes.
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
    // Only the agreement of the two modes is checked here, not which shape received the text.
    EXPECT_EQ(apply_slide_edit_operations(nested, one)->xml,
              apply_slide_edit_operations(nested, one, SlideEditMode::WholeSlide)->xml);
}

TEST(SlideEdits, TableStructureEditsGoElementByElementAndRefuseAMissingTable) {
    // Each grid has one column, with its width in single quotes, and one row with one cell.
    const auto grid = [](std::string_view text) {
        return "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tblGrid><a:gridCol w='5'/></a:tblGrid><a:tr h='1'>"
               "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>" + std::string(text) +
               "</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    };
    // Table 0 is "first" and table 1 is "second", with a text shape between them that tables do
    // not count.
    const std::string xml = slide(grid("first") + text_shape("s") + grid("second"));
    // Row 1 is inserted into table 1 and its new cell filled, and a column is inserted into table
    // 0 and then merged and unmerged. Table 1's original row 0 is deleted, so "new row" becomes
    // its first row, and column 1 of table 0 is removed again.
    const std::vector<EditOperation> operations = {
        InsertTableRow{.table_index = 1, .row_index = 1},
        ReplaceTableCellText{.table_index = 1, .row_index = 1, .col_index = 0, .replacement = "new row"},
        InsertTableColumn{.table_index = 0, .col_index = 0},
        SetTableCellMerge{.table_index = 0, .row_max = 0, .col_max = 1, .kind = "merge", .paragraphs = {"both"}},
        ReplaceTextRun{.run_index = 2, .replacement = "run after merged text"},
        SetTableStyleFlags{.table_index = 1, .flags = {{"bandRow", true}}},
        DeleteTableRow{.table_index = 1, .row_index = 0},
        SetTableCellMerge{.table_index = 0, .row_max = 0, .col_max = 1, .kind = "unmerge"},
        DeleteTableColumn{.table_index = 0, .col_index = 1},
    };
    std::vector<const EditOperation*> pointers;
    for (const auto& operation : operations) pointers.push_back(&operation);
    const auto element_wise = apply_slide_edit_operations(xml, pointers);
    const auto whole = apply_slide_edit_operations(xml, pointers, SlideEditMode::WholeSlide);
    // The error shown is from whichever mode failed.
    ASSERT_TRUE(element_wise && whole) << (element_wise ? whole.error() : element_wise.error()).display();
    EXPECT_EQ(element_wise->xml, whole->xml);
    // Nine operations give a count of 9, one for each.
    EXPECT_EQ(element_wise->count, 9u);
    // table 0: the copied column (its tag rewritten), whose cell took the merged text
    EXPECT_NE(element_wise->xml.find("<a:tblGrid><a:gridCol w=\"5\"/></a:tblGrid><a:tr h='1'><a:tc><a:txBody><a:bodyPr/>"
                                     "<a:p><a:r><a:t>both</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl>"),
              std::string::npos);
    EXPECT_NE(element_wise->xml.find("<a:t>run after merged text</a:t>"), std::string::npos);
    // Only table 1 gets a tblPr with bandRow="1", and its untouched gridCol keeps single quotes,
    // while table 0's gridCol shows double quotes.
    EXPECT_NE(element_wise->xml.find("<a:tbl><a:tblPr bandRow=\"1\"/><a:tblGrid><a:gridCol w='5'/></a:tblGrid><a:tr h='1'>"
                                     "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>new row</a:t>"),
              std::string::npos);
    // A table that does not exist is refused, as on the whole slide, not skipped.
    for (const SlideEditMode mode : {SlideEditMode::ElementWise, SlideEditMode::WholeSlide}) {
        const EditOperation missing = DeleteTableColumn{.table_index = 2};
        const std::vector<const EditOperation*> one = {&missing};
        expect_error(apply_slide_edit_operations(xml, one, mode), ErrorKind::InvalidInput, "table index 2 was not found");
    }
}

TEST(SlideEdits, PackageLevelOperationsNeverReachTheTransformers) {
    const std::string xml = slide(text_shape("A"));
    // Through the batch entry a slide reorder gets its own message. apply_to_slide also refuses
    // DeleteShape and DeleteGroupShapeChild, which the batch loop itself defers and applies at the
    // end.
    expect_error(apply(xml, {ReorderSlides{}}), ErrorKind::InvalidInput, "slide reorder reached the slide edit loop");
    for (const EditOperation& operation : {EditOperation(ReorderSlides{}), EditOperation(DeleteShape{}),
                                           EditOperation(DeleteGroupShapeChild{})})
        expect_error(apply_to_slide(xml, operation), ErrorKind::InvalidInput,
                     "package-level edit reached the slide edit loop");
}

}  // namespace
}  // namespace varnex
