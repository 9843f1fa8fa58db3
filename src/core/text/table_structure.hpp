// Structure edits of existing tables: rows and columns inserted and deleted, cells merged and
// unmerged, the table's style flags.
//
// Each transformer finds the `table_index`-th table of the slide (`tbl` start tags in document
// order; invalid input "table index {} was not found"), reads it once into its grid and refuses a
// table that is not a valid grid (text/table_grid.hpp), then splices its edit into the table's
// text: every byte it does not change is copied as it was. A successful edit leaves a valid
// grid. The count is 1 for an edit that changed the table, 0 for one that found it as asked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "package/edit_frame.hpp"
#include "text/table_grid.hpp"

namespace varnex {

// A new row at `row_index` (0 to the number of rows), a copy of the row above it (at 0, of the
// row below) with empty cells: same height, each cell's properties and attributes except its
// merge attributes and id, its text body's properties and its first paragraph's properties and
// end-of-paragraph run properties, no runs. Extensions of the copied row (its `a16:rowId`) are
// not copied. Invalid input "table row index {} out of range (table has {} rows)", "cannot
// insert row {} through merged cells" (inside a merge spanning rows).
Result<SlideRewrite> insert_table_row_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                               std::uint64_t row_index);
// Invalid input "table row index {} out of range (table has {} rows)", "cannot delete the last row
// of a table", "cannot delete row {} because it contains merged cells" (a merge spanning rows;
// merges within the row go with it).
Result<SlideRewrite> delete_table_row_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                               std::uint64_t row_index);
// A new grid column at `col_index` (0 to the number of columns) as wide as the column left of it
// (at 0, right of it), without its extensions (`a16:colId`), and in every row a new cell copied
// from that neighbour as a new row's cells are. Invalid input "table column index {} out of range
// (table has {} columns)", "cannot insert column {} through merged cells".
Result<SlideRewrite> insert_table_column_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                                  std::uint64_t col_index);
// Invalid input "table column index {} out of range (table has {} columns)", "cannot delete the
// last column of a table", "cannot delete column {} because it contains merged cells at row {}"
// (a merge spanning columns; merges within the column go with it).
Result<SlideRewrite> delete_table_column_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                                  std::uint64_t col_index);

// Cells from (row_min, col_min) to (row_max, col_max), both included.
struct TableCellRange {
    std::uint64_t row_min = 0;
    std::uint64_t row_max = 0;
    std::uint64_t col_min = 0;
    std::uint64_t col_max = 0;
};

// The merge attributes a cell of `range` takes when the range is merged: the top-left cell spans
// the range (`gridSpan`, `rowSpan`), cells right of it in its row are `hMerge`, cells below its
// row `vMerge`, cells right of and below it both.
CellMergeFlags table_cell_merge_attributes(const TableCellRange& range, std::uint64_t row, std::uint64_t col);

// `kind` "merge" merges the range (table_cell_merge_attributes); non-empty `paragraphs` then
// become the text of its top-left cell, each through the text body writer (the cell's body
// properties and list style kept); empty `paragraphs` keep every cell's text. "unmerge" (or
// "split") removes the merge attributes of the cells of the range; `paragraphs` do not apply.
// Checked before anything is written: invalid input "unknown table cell merge edit: {}",
// "row_min {} is greater than row_max {}" (columns alike), "table cell {},{} is outside {}x{}
// table" (the range's bottom-right cell), "table cells {},{} to {},{} overlap part of the merge
// at {},{}" (a merge reaching out of the range).
Result<SlideRewrite> set_table_cell_merge_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                                   const TableCellRange& range, std::string_view kind,
                                                   std::span<const std::string> paragraphs);

// Sets the table style flags named (`firstRow`, `firstCol`, `lastRow`, `lastCol`, `bandRow`,
// `bandCol`; a later setting of a flag wins) on the table's `a:tblPr`: true writes "1", false
// removes the attribute. Other attributes and children of `a:tblPr` stay; a missing one is
// created first in the table. Invalid input "unsupported table style flag: {}". The count is
// the number of flags whose attribute changed.
Result<SlideRewrite> set_table_style_flags_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                                    std::span<const std::pair<std::string, bool>> flags);

}  // namespace varnex
