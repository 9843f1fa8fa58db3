/*
 * Tests structural edits of tables in slide graphic frames: row and column insertion and deletion,
 * cell merging and unmerging, and table style flags. It also tests the grid checks that
 * inspect_slide_table and every edit run first. The fixtures mark every part with the cell or row
 * it came from, so a copied or moved part can be recognised in the output. `check` applies an Edit
 * to a slide holding one table and compares the result. It expects a count of 0 when the table is
 * unchanged and 1 otherwise, and then inspects the result again so each edit must leave a valid
 * grid.
 */
#include "text/table_structure.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/fragments.hpp"
#include "text/table_grid.hpp"

namespace varnex {
namespace {

using testing::expect_error;
using testing::slide;

// A table whose every part says where it came from: a cell's text names it, and so do its
// `tcPr` (which copies keep) and the row heights and column widths; rows and columns carry
// their extension ids, which copies drop.
std::string tc(std::string_view name, std::string_view merge = "") {
    // `merge` is raw attribute text with its own leading space, inserted straight into the start
    // tag. The name shows up both as the run text and as the `tcPr` anchor, so a blanked copy
    // still shows its source through the anchor.
    return "<a:tc" + std::string(merge) + "><a:txBody><a:bodyPr/><a:p><a:pPr algn=\"ctr\"/><a:r><a:t>" +
           std::string(name) + "</a:t></a:r><a:endParaRPr sz=\"1\"/></a:p></a:txBody><a:tcPr anchor=\"" +
           std::string(name) + "\"/></a:tc>";
}
// The empty copy of the cell `name`.
std::string blank(std::string_view name) {
    // A copied cell keeps the body's `bodyPr`, paragraph properties, end-paragraph run properties
    // and `tcPr`, but drops the runs and any merge attributes.
    return "<a:tc><a:txBody><a:bodyPr/><a:p><a:pPr algn=\"ctr\"/><a:endParaRPr sz=\"1\"/></a:p></a:txBody>"
           "<a:tcPr anchor=\"" + std::string(name) + "\"/></a:tc>";
}
// The row id reuses the height as its value, so each original row can be told apart; passing
// `with_id` as false models a copied row.
std::string tr(std::string_view height, std::initializer_list<std::string> cells, bool with_id = true) {
    std::string xml = "<a:tr h=\"" + std::string(height) + "\">";
    for (const auto& cell : cells) xml += cell;
    if (with_id) xml += "<a:extLst><a:ext uri=\"r\"><a16:rowId val=\"" + std::string(height) + "\"/></a:ext></a:extLst>";
    return xml + "</a:tr>";
}
// A copied row: no extension id.
std::string new_tr(std::string_view height, std::initializer_list<std::string> cells) { return tr(height, cells, false); }
// The column id likewise reuses the width; `new_col` is the form a copied column takes, with the
// width kept and the extension list gone.
std::string col(std::string_view width) {
    return "<a:gridCol w=\"" + std::string(width) + "\"><a:extLst><a:ext uri=\"c\"><a16:colId val=\"" +
           std::string(width) + "\"/></a:ext></a:extLst></a:gridCol>";
}
std::string new_col(std::string_view width) { return "<a:gridCol w=\"" + std::string(width) + "\"/>"; }
// The grid columns always come before the rows, and the default `tblPr` lets the style-flag tests
// check it is kept.
std::string tbl(std::initializer_list<std::string> columns, std::initializer_list<std::string> rows,
                std::string_view properties = "<a:tblPr firstRow=\"1\"/>") {
    std::string xml = "<a:tbl>" + std::string(properties) + "<a:tblGrid>";
    for (const auto& column : columns) xml += column;
    xml += "</a:tblGrid>";
    for (const auto& row : rows) xml += row;
    return xml + "</a:tbl>";
}
// `inspect_slide_table` and the edits pick tables by index among the slide's frames, so several
// frames give several indexes.
std::string frame(std::string_view table) {
    return "<p:graphicFrame><p:xfrm/><a:graphic><a:graphicData>" + std::string(table) +
           "</a:graphicData></a:graphic></p:graphicFrame>";
}
std::string on_slide(std::string_view table) { return slide(frame(table)); }

// 3x3, cells a to i row by row.
const std::string kPlain = tbl({col("1"), col("2"), col("3")},
                               {tr("10", {tc("a"), tc("b"), tc("c")}), tr("20", {tc("d"), tc("e"), tc("f")}),
                                tr("30", {tc("g"), tc("h"), tc("i")})});
// The same with a, b, d, e merged.
const std::string kMerged =
    tbl({col("1"), col("2"), col("3")},
        {tr("10", {tc("a", " rowSpan=\"2\" gridSpan=\"2\""), tc("b", " hMerge=\"1\""), tc("c")}),
         tr("20", {tc("d", " vMerge=\"1\""), tc("e", " hMerge=\"1\" vMerge=\"1\""), tc("f")}),
         tr("30", {tc("g"), tc("h"), tc("i")})});

using Edit = std::function<Result<SlideRewrite>(std::string_view)>;

// With `refused` set, `expected` holds the error message instead of a table.
struct Case {
    const char* name;
    std::string table;
    Edit edit;
    std::string expected;  // the table after the edit, or the message of the refusal
    bool refused = false;
};

// Comparing `expected` with `table` sets the expected count, so a case that expects the table back
// also expects count 0.
void check(const Case& c) {
    const std::string xml = on_slide(c.table);
    const auto result = c.edit(xml);
    if (c.refused) {
        expect_error(result, ErrorKind::InvalidInput, c.expected);
        return;
    }
    ASSERT_TRUE(result) << c.name << ": " << result.error().display();
    EXPECT_EQ(result->xml, on_slide(c.expected)) << c.name;
    EXPECT_EQ(result->count, c.expected == c.table ? 0u : 1u) << c.name;
    // What an edit leaves is again a valid grid.
    EXPECT_TRUE(inspect_slide_table(result->xml, 0)) << c.name;
}

// Each factory captures its index and targets table 0 on the slide it is given.
Edit insert_row(std::uint64_t row) {
    return [row](std::string_view xml) { return insert_table_row_in_slide(xml, 0, row); };
}
Edit delete_row(std::uint64_t row) {
    return [row](std::string_view xml) { return delete_table_row_in_slide(xml, 0, row); };
}
Edit insert_column(std::uint64_t col) {
    return [col](std::string_view xml) { return insert_table_column_in_slide(xml, 0, col); };
}
Edit delete_column(std::uint64_t col) {
    return [col](std::string_view xml) { return delete_table_column_in_slide(xml, 0, col); };
}

// An inserted row copies the row below it at position 0 and the row above it elsewhere. It keeps
// the height and cell properties, empties the text, and drops the row id and merge attributes. Row
// 3 of 3 appends, and row 4 is out of range. Inserting row 1 of kMerged would split the two-row
// merge and is refused. Deleting a row is refused when a merge crosses into another row, yet
// allowed for a merge that lies entirely inside that row. The last remaining row cannot be
// deleted.
TEST(TableRows, InsertedRowsCopyTheirNeighbourEmptyAndDeletionsKeepTheGrid) {
    const auto cols = {col("1"), col("2"), col("3")};
    const std::string r0 = tr("10", {tc("a"), tc("b"), tc("c")}), r1 = tr("20", {tc("d"), tc("e"), tc("f")}),
                      r2 = tr("30", {tc("g"), tc("h"), tc("i")});
    const std::string merged_rows[] = {
        tr("10", {tc("a", " rowSpan=\"2\" gridSpan=\"2\""), tc("b", " hMerge=\"1\""), tc("c")}),
        tr("20", {tc("d", " vMerge=\"1\""), tc("e", " hMerge=\"1\" vMerge=\"1\""), tc("f")})};
    // A merge within row 0 only, and one within column 0 only.
    const std::string row_merge = tbl(cols, {tr("10", {tc("a", " gridSpan=\"2\""), tc("b", " hMerge=\"1\""), tc("c")}), r1});
    const std::string column_merge =
        tbl(cols, {tr("10", {tc("a", " rowSpan=\"2\""), tc("b"), tc("c")}), tr("20", {tc("d", " vMerge=\"1\""), tc("e"), tc("f")})});
    const Case cases[] = {
        {"first position copies the row below", kPlain, insert_row(0),
         tbl(cols, {new_tr("10", {blank("a"), blank("b"), blank("c")}), r0, r1, r2})},
        {"middle copies the row above", kPlain, insert_row(2),
         tbl(cols, {r0, r1, new_tr("20", {blank("d"), blank("e"), blank("f")}), r2})},
        {"last position", kPlain, insert_row(3), tbl(cols, {r0, r1, r2, new_tr("30", {blank("g"), blank("h"), blank("i")})})},
        {"below a merge, without its attributes", kMerged, insert_row(2),
         tbl(cols, {merged_rows[0], merged_rows[1], new_tr("20", {blank("d"), blank("e"), blank("f")}), r2})},
        {"above a merge", kMerged, insert_row(0),
         tbl(cols, {new_tr("10", {blank("a"), blank("b"), blank("c")}), merged_rows[0], merged_rows[1], r2})},
        {"through a merge", kMerged, insert_row(1), "cannot insert row 1 through merged cells", true},
        {"past the end", kPlain, insert_row(4), "table row index 4 out of range (table has 3 rows)", true},
        {"delete the first", kPlain, delete_row(0), tbl(cols, {r1, r2})},
        {"delete the last", kPlain, delete_row(2), tbl(cols, {r0, r1})},
        {"delete below a merge", kMerged, delete_row(2), tbl(cols, {merged_rows[0], merged_rows[1]})},
        {"delete a row holding a merge of its own", row_merge, delete_row(0), tbl(cols, {r1})},
        {"delete a row of a merge", kMerged, delete_row(1), "cannot delete row 1 because it contains merged cells", true},
        {"delete a column-merged row", column_merge, delete_row(0), "cannot delete row 0 because it contains merged cells", true},
        {"delete past the end", kPlain, delete_row(3), "table row index 3 out of range (table has 3 rows)", true},
        {"delete the only row", tbl(cols, {r0}), delete_row(0), "cannot delete the last row of a table", true},
    };
    for (const Case& c : cases) check(c);
}

// Columns follow the same rules: position 0 copies the column to its right, and any other position
// copies the column to its left. Inserting at 2 in kMerged copies column 1, so the blanked `b` and
// `e` lose their hMerge. Refusing the middle column names row 0, the first row where the merge is
// met.
TEST(TableColumns, InsertedColumnsCopyTheirNeighbourEmptyAndDeletionsKeepTheGrid) {
    const Case cases[] = {
        {"first position copies the column right of it", kPlain, insert_column(0),
         tbl({new_col("1"), col("1"), col("2"), col("3")},
             {tr("10", {blank("a"), tc("a"), tc("b"), tc("c")}), tr("20", {blank("d"), tc("d"), tc("e"), tc("f")}),
              tr("30", {blank("g"), tc("g"), tc("h"), tc("i")})})},
        {"last position copies the column left of it", kPlain, insert_column(3),
         tbl({col("1"), col("2"), col("3"), new_col("3")},
             {tr("10", {tc("a"), tc("b"), tc("c"), blank("c")}), tr("20", {tc("d"), tc("e"), tc("f"), blank("f")}),
              tr("30", {tc("g"), tc("h"), tc("i"), blank("i")})})},
        {"right of a merge, without its attributes", kMerged, insert_column(2),
         tbl({col("1"), col("2"), new_col("2"), col("3")},
             {tr("10", {tc("a", " rowSpan=\"2\" gridSpan=\"2\""), tc("b", " hMerge=\"1\""), blank("b"), tc("c")}),
              tr("20", {tc("d", " vMerge=\"1\""), tc("e", " hMerge=\"1\" vMerge=\"1\""), blank("e"), tc("f")}),
              tr("30", {tc("g"), tc("h"), blank("h"), tc("i")})})},
        {"through a merge", kMerged, insert_column(1), "cannot insert column 1 through merged cells", true},
        {"past the end", kPlain, insert_column(4), "table column index 4 out of range (table has 3 columns)", true},
        {"delete the first", kPlain, delete_column(0),
         tbl({col("2"), col("3")}, {tr("10", {tc("b"), tc("c")}), tr("20", {tc("e"), tc("f")}), tr("30", {tc("h"), tc("i")})})},
        {"delete the last, right of a merge", kMerged, delete_column(2),
         tbl({col("1"), col("2")},
             {tr("10", {tc("a", " rowSpan=\"2\" gridSpan=\"2\""), tc("b", " hMerge=\"1\"")}),
              tr("20", {tc("d", " vMerge=\"1\""), tc("e", " hMerge=\"1\" vMerge=\"1\"")}), tr("30", {tc("g"), tc("h")})})},
        {"delete a column holding a merge of its own",
         tbl({col("1"), col("2")}, {tr("10", {tc("a", " rowSpan=\"2\""), tc("b")}), tr("20", {tc("d", " vMerge=\"1\""), tc("e")})}),
         delete_column(0), tbl({col("2")}, {tr("10", {tc("b")}), tr("20", {tc("e")})})},
        {"delete a column of a merge", kMerged, delete_column(1),
         "cannot delete column 1 because it contains merged cells at row 0", true},
        {"delete past the end", kPlain, delete_column(3), "table column index 3 out of range (table has 3 columns)", true},
        {"delete the only column", tbl({col("1")}, {tr("10", {tc("a")})}), delete_column(0),
         "cannot delete the last column of a table", true},
    };
    for (const Case& c : cases) check(c);
}

// Table index 0 is the only table on the slide built here.
Result<SlideRewrite> insert_row_in(std::string_view table, std::uint64_t row) {
    return insert_table_row_in_slide(on_slide(table), 0, row);
}

// When the copied cell has no body, one is created with `bodyPr`, `lstStyle` and an empty
// paragraph. It uses the cell's own `x:` prefix and sits before `tcPr`. The copy keeps marL but
// not id. Copying row 1 below itself gives a cell identical to its source, since it holds no runs.
TEST(TableRows, ACellWithoutTextBodyOrParagraphPropertiesCopiesAsAnEmptyBody) {
    const std::string table = tbl({new_col("5")}, {new_tr("7", {"<x:tc id=\"9\" marL=\"1\"><x:tcPr/></x:tc>"}),
                                                   new_tr("8", {"<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p/></a:txBody></a:tc>"})});
    const auto below = insert_row_in(table, 2);
    ASSERT_TRUE(below) << below.error().display();
    EXPECT_NE(below->xml.find("<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p/></a:txBody></a:tc></a:tr></a:tbl>"),
              std::string::npos);
    const auto above = insert_row_in(table, 0);
    ASSERT_TRUE(above) << above.error().display();
    // the cell's own id stays with it; the prefix of the cell names the new body
    EXPECT_NE(above->xml.find("<a:tr h=\"7\"><x:tc marL=\"1\"><x:txBody><x:bodyPr/><x:lstStyle/><x:p/></x:txBody><x:tcPr/>"
                              "</x:tc></a:tr><a:tr h=\"7\"><x:tc id=\"9\""),
              std::string::npos);
}

// `range` lists row_min, row_max, col_min, col_max, as the refusal messages below confirm; `kind`
// is a merge-edit name and `paragraphs` the new text for the origin.
Edit merge(TableCellRange range, std::string kind = "merge", std::vector<std::string> paragraphs = {}) {
    return [=](std::string_view xml) { return set_table_cell_merge_in_slide(xml, 0, range, kind, paragraphs); };
}

// Merging marks the origin with rowSpan and gridSpan and every other cell with hMerge and/or
// vMerge, keeping all texts. Given paragraphs, the origin's body is rebuilt from them, each line
// its own paragraph: {"x", "y\nz"} becomes x, y, z, while `tcPr` stays. A range may enclose a
// whole existing merge but not cut one. Repeating a merge, or merging one cell, changes nothing.
// "split" acts as "unmerge", which ignores paragraphs.
TEST(TableMerges, MergesMarkTheOriginAndTheMergedOverCellsAfterCheckingTheRange) {
    const auto cols = {col("1"), col("2"), col("3")};
    const std::string r2 = tr("30", {tc("g"), tc("h"), tc("i")});
    const std::string origin_text =
        "<a:tc rowSpan=\"2\" gridSpan=\"2\"><a:txBody><a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r></a:p><a:p><a:r><a:t>y</a:t>"
        "</a:r></a:p><a:p><a:r><a:t>z</a:t></a:r></a:p></a:txBody><a:tcPr anchor=\"a\"/></a:tc>";
    const std::string all = tbl(cols, {tr("10", {tc("a", " rowSpan=\"3\" gridSpan=\"3\""), tc("b", " hMerge=\"1\""), tc("c", " hMerge=\"1\"")}),
                                       tr("20", {tc("d", " vMerge=\"1\""), tc("e", " hMerge=\"1\" vMerge=\"1\""), tc("f", " hMerge=\"1\" vMerge=\"1\"")}),
                                       tr("30", {tc("g", " vMerge=\"1\""), tc("h", " hMerge=\"1\" vMerge=\"1\""), tc("i", " hMerge=\"1\" vMerge=\"1\"")})});
    const Case cases[] = {
        {"merge keeps every text", kPlain, merge({0, 1, 0, 1}), kMerged},
        {"merge with paragraphs sets the origin's", kPlain, merge({0, 1, 0, 1}, "merge", {"x", "y\nz"}),
         tbl(cols, {tr("10", {origin_text, tc("b", " hMerge=\"1\""), tc("c")}),
                    tr("20", {tc("d", " vMerge=\"1\""), tc("e", " hMerge=\"1\" vMerge=\"1\""), tc("f")}), r2})},
        {"a merge taking in a whole merge", kMerged, merge({0, 2, 0, 2}), all},
        {"the same merge again changes nothing", kMerged, merge({0, 1, 0, 1}), kMerged},
        {"unmerge", kMerged, merge({0, 1, 0, 1}, "unmerge", {"ignored"}), kPlain},
        {"split is unmerge", all, merge({0, 2, 0, 2}, "split"), kPlain},
        {"a single cell", kPlain, merge({2, 2, 2, 2}), kPlain},
        {"cutting a merge", kMerged, merge({1, 2, 1, 2}), "table cells 1,1 to 2,2 overlap part of the merge at 0,0", true},
        {"unmerging part of a merge", kMerged, merge({0, 0, 0, 1}, "unmerge"),
         "table cells 0,0 to 0,1 overlap part of the merge at 0,0", true},
        {"outside the table", kPlain, merge({0, 3, 0, 1}), "table cell 3,1 is outside 3x3 table", true},
        {"rows backwards", kPlain, merge({2, 1, 0, 0}), "row_min 2 is greater than row_max 1", true},
        {"columns backwards", kPlain, merge({0, 0, 1, 0}), "col_min 1 is greater than col_max 0", true},
        {"unknown kind", kPlain, merge({0, 0, 0, 0}, "join"), "unknown table cell merge edit: join", true},
    };
    for (const Case& c : cases) check(c);
}

// Text reaches origins whatever their body. A self-closing cell gains a body with `bodyPr` and
// `lstStyle`, placed before any `tcPr`. A self-closing `txBody` gains only `bodyPr`. A full body
// keeps its `bodyPr`, `lstStyle`, white space and comments, and only its paragraphs are replaced.
// In every case the merged-over `b` keeps its text.
TEST(TableMerges, NewTextReachesOriginsWithoutABodyOrSelfClosing) {
    const auto merged = [](std::string_view first_cell) {
        const std::string table = tbl({new_col("1"), new_col("2")}, {new_tr("1", {std::string(first_cell), tc("b")})});
        return set_table_cell_merge_in_slide(on_slide(table), 0, {0, 0, 0, 1}, "merge", std::vector<std::string>{"n"});
    };
    const std::string body = "<a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>n</a:t></a:r></a:p></a:txBody>";
    const std::pair<std::string, std::string> cases[] = {
        {"<a:tc/>", "<a:tc gridSpan=\"2\">" + body + "</a:tc>"},
        {"<a:tc><a:tcPr/></a:tc>", "<a:tc gridSpan=\"2\">" + body + "<a:tcPr/></a:tc>"},
        {"<a:tc><a:txBody/></a:tc>", "<a:tc gridSpan=\"2\"><a:txBody><a:bodyPr/><a:p><a:r><a:t>n</a:t></a:r></a:p></a:txBody></a:tc>"},
        {"<a:tc><a:txBody><a:bodyPr anchor=\"b\"/><a:lstStyle/>\n<a:p/><!--c--><a:p/></a:txBody></a:tc>",
         "<a:tc gridSpan=\"2\"><a:txBody><a:bodyPr anchor=\"b\"/><a:lstStyle/>\n<!--c--><a:p><a:r><a:t>n</a:t></a:r></a:p>"
         "</a:txBody></a:tc>"},
    };
    for (const auto& [cell, expected] : cases) {
        const auto result = merged(cell);
        ASSERT_TRUE(result) << cell << ": " << result.error().display();
        EXPECT_NE(result->xml.find(expected + tc("b", " hMerge=\"1\"")), std::string::npos) << cell << "\n" << result->xml;
    }
}

// Each flag set to true writes "1" and each set to false removes the attribute, with a later entry
// for the same name overriding an earlier one. The count is the number of attributes actually
// changed: the first case removes firstRow and adds lastCol for 2, while bandRow is already set. A
// change rewrites the start tag with double quotes, and a missing `tblPr` is created only when
// something is set. New flags come out in a fixed order, firstRow before lastRow, whatever order
// they are given in.
TEST(TableStyleFlags, FlagsAreEditedInPlaceOrOnANewPropertiesElement) {
    const std::string grid = "<a:tblGrid><a:gridCol w=\"1\"/></a:tblGrid><a:tr h=\"1\">" + tc("a") + "</a:tr></a:tbl>";
    struct FlagCase {
        std::string properties;
        std::vector<std::pair<std::string, bool>> flags;
        std::string expected;
        std::uint64_t count;
    };
    const FlagCase cases[] = {
        {"<a:tblPr firstRow=\"1\" bandRow='1'><a:tableStyleId>{S}</a:tableStyleId></a:tblPr>",
         {{"firstRow", false}, {"lastCol", true}, {"bandRow", true}},
         "<a:tblPr bandRow=\"1\" lastCol=\"1\"><a:tableStyleId>{S}</a:tableStyleId></a:tblPr>", 2},
        {"<a:tblPr rtl=\"1\"/>", {{"bandCol", true}, {"firstCol", true}, {"bandCol", false}},
         "<a:tblPr rtl=\"1\" firstCol=\"1\"/>", 1},
        {"", {{"lastRow", true}, {"firstRow", true}, {"bandCol", false}}, "<a:tblPr firstRow=\"1\" lastRow=\"1\"/>", 2},
        {"", {{"bandCol", false}}, "", 0},
        {"<a:tblPr firstRow=\"1\" />", {{"firstRow", true}, {"lastRow", false}}, "<a:tblPr firstRow=\"1\" />", 0},
    };
    for (const auto& c : cases) {
        const auto result = set_table_style_flags_in_slide(on_slide("<a:tbl>" + c.properties + grid), 0, c.flags);
        ASSERT_TRUE(result) << c.properties << ": " << result.error().display();
        EXPECT_EQ(result->xml, on_slide("<a:tbl>" + c.expected + grid)) << c.properties;
        EXPECT_EQ(result->count, c.count) << c.properties;
    }
    // rtl is refused as a flag even though the table's properties can hold it, and one bad name
    // refuses the whole list.
    const std::vector<std::pair<std::string, bool>> unsupported = {{"firstRow", true}, {"rtl", true}};
    expect_error(set_table_style_flags_in_slide(on_slide(kPlain), 0, unsupported), ErrorKind::InvalidInput,
                 "unsupported table style flag: rtl");
}

// Each malformed table is refused with the same message by inspection and by every edit, including
// a style-flag edit with no flags. A span value too large to parse, a zero gridSpan and a vMerge
// of "yes" are refused as invalid values.
TEST(TableGrid, TablesThatAreNotAValidGridAreRefusedByEveryEdit) {
    const auto one_row = [](std::initializer_list<std::string> cells) { return tbl({new_col("1"), new_col("2")}, {new_tr("1", cells)}); };
    const auto two_rows = [](std::string_view a, std::string_view d) {
        return tbl({new_col("1"), new_col("2")}, {new_tr("1", {tc("a", a), tc("b")}), new_tr("2", {tc("d", d), tc("e")})});
    };
    const std::pair<std::string, std::string> cases[] = {
        {"<a:tbl><a:tblGrid/>" + new_tr("1", {tc("a")}) + "</a:tbl>", "table has no grid columns"},
        {tbl({new_col("1")}, {}), "table has no rows"},
        {"<a:tbl><a:tblGrid><a:gridCol w=\"1\"/></a:tblGrid><a:tblGrid/>" + new_tr("1", {tc("a")}) + "</a:tbl>",
         "table has more than one tblGrid"},
        {one_row({tc("a")}), "table row 0 has 1 cells for 2 grid columns"},
        {one_row({tc("a"), tc("b"), tc("c")}), "table row 0 has 3 cells for 2 grid columns"},
        {one_row({tc("a", " hMerge=\"1\""), tc("b")}), "table cell 0,0 is merged over outside any merge"},
        {one_row({tc("a"), tc("b", " gridSpan=\"2\"")}), "table cell 0,1 spans past the 1x2 grid"},
        {one_row({tc("a", " gridSpan=\"2\""), tc("b")}), "table cell 0,1 lies in the merge at 0,0 but is not merged over"},
        {two_rows(" rowSpan=\"2\"", " gridSpan=\"2\""), "table cell 1,0 lies in the merge at 0,0 but is not merged over"},
        {two_rows(" rowSpan=\"99999999999999999999\"", ""), "table cell has an invalid rowSpan value: 99999999999999999999"},
        {two_rows(" gridSpan=\"0\"", ""), "table cell has an invalid gridSpan value: 0"},
        {two_rows("", " vMerge=\"yes\""), "table cell has an invalid vMerge value: yes"},
    };
    const Edit edits[] = {insert_row(0),    delete_row(0), insert_column(0),
                          delete_column(0), merge({0, 0, 0, 0}),
                          [](std::string_view xml) {
                              return set_table_style_flags_in_slide(xml, 0, std::vector<std::pair<std::string, bool>>{});
                          }};
    for (const auto& [table, message] : cases) {
        expect_error(inspect_slide_table(on_slide(table), 0), ErrorKind::InvalidInput, message);
        for (const Edit& edit : edits) expect_error(edit(on_slide(table)), ErrorKind::InvalidInput, message);
    }
    const std::string plain = on_slide(kPlain);
    // The cut falls just before the first row's closing tag, so the XML ends while the table is
    // being read.
    const std::string truncated = plain.substr(0, plain.find("</a:tr>"));
    for (const Edit& edit : edits) {
        expect_error(edit(slide("")), ErrorKind::InvalidInput, "table index 0 was not found");
        // The stray closing tag lies after the table, and it still fails, so the whole slide is
        // parsed and not just the part up to the table.
        expect_error(edit(plain + "</a:tbl>"), ErrorKind::Xml);  // malformed after the table
        expect_error(edit(truncated), ErrorKind::XmlTextDecode, "unexpected end of XML while reading a table");
    }
}

// Index 1 selects the second frame. The spans repeated on `b` and `d` are reported in the cell's
// flags, as row_span 2 for `b`, but do not make new merges, so every position traces back to
// origin 0,0. An hMerge of "true" counts as merged over.
TEST(TableGrid, InspectionReadsMergesAsWrittenAndTheCellOrigins) {
    // Spans repeated on merged-over cells, as some writers put them, do not count.
    const std::string table =
        tbl({new_col("1"), new_col("2")},
            {new_tr("1", {tc("a", " rowSpan=\"2\" gridSpan=\"2\""), tc("b", " rowSpan=\"2\" hMerge=\"true\"")}),
             new_tr("2", {tc("d", " gridSpan=\"2\" vMerge=\"1\""), tc("e", " hMerge=\"1\" vMerge=\"1\"")})});
    const auto inspected = inspect_slide_table(slide(frame(kPlain) + frame(table)), 1);
    ASSERT_TRUE(inspected) << inspected.error().display();
    EXPECT_EQ(inspected->row_count(), 2u);
    EXPECT_EQ(inspected->column_count(), 2u);
    EXPECT_EQ(inspected->cell(0, 1).merge, (CellMergeFlags{.grid_span = 1, .row_span = 2, .h_merge = true}));
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(inspected->origin_of(r, c), (TableCellPosition{0, 0}));
    // For the range rows 1 to 2 and columns 3 to 5, the origin 1,3 gets grid_span 5 - 3 + 1 = 3
    // and row_span 2 - 1 + 1 = 2. Cell 2,4 lies below and to the right of it, so it gets both
    // merge flags.
    EXPECT_EQ(table_cell_merge_attributes({1, 2, 3, 5}, 1, 3), (CellMergeFlags{.grid_span = 3, .row_span = 2}));
    EXPECT_EQ(table_cell_merge_attributes({1, 2, 3, 5}, 2, 4), (CellMergeFlags{.h_merge = true, .v_merge = true}));
    // Unmerged, every cell is a plain one again.
    const auto split = set_table_cell_merge_in_slide(on_slide(table), 0, {0, 1, 0, 1}, "unmerge", {});
    ASSERT_TRUE(split);
    EXPECT_EQ(split->xml.find("Span"), std::string::npos);
    EXPECT_EQ(split->xml.find("Merge"), std::string::npos);
}

}  // namespace
}  // namespace varnex
