// A DrawingML table read once into its grid: where each of its elements lies in the text (so
// that structure edits copy every byte they do not change) and how its cells are merged,
// checked to form a valid grid before anything edits it.
//
// The grid of a table: `a:tblGrid` lists the columns (`a:gridCol`), every row (`a:tr`) holds
// one `a:tc` per column, merged-over cells included. A merge is written on its top-left cell,
// the origin (`gridSpan` columns wide, `rowSpan` rows high); every other cell of its rectangle
// is merged over (`hMerge` and/or `vMerge`). Spans that merged-over cells carry themselves (some
// writers repeat them there) do not count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// The merge attributes of one `a:tc`: absent spans are 1, absent flags false.
struct CellMergeFlags {
    std::uint64_t grid_span = 1;
    std::uint64_t row_span = 1;
    bool h_merge = false;
    bool v_merge = false;

    bool merged_over() const { return h_merge || v_merge; }
    bool operator==(const CellMergeFlags&) const = default;
};

// Reads `gridSpan`, `rowSpan` (positive integers) and `hMerge`, `vMerge` (1, 0, true, false) of a
// cell's start tag. Invalid input "table cell has an invalid {name} value: {value}" otherwise.
Result<CellMergeFlags> extract_cell_merge_flags(const xml::Event& cell_start);

// One element of the table: its start tag (Start, or Empty when self-closing) and where it ends.
struct TableElement {
    xml::Event start;
    std::size_t content_end = 0;  // where its end tag begins (its end, when self-closing)
    std::size_t end = 0;          // just past it

    std::size_t begin() const { return start.offset; }
    std::size_t content_begin() const { return start.offset + start.raw.size(); }
    bool self_closing() const { return start.kind == xml::EventKind::Empty; }
};

struct TableCellElements {
    TableElement cell;
    CellMergeFlags merge;
    std::optional<TableElement> text_body;
    std::optional<TableElement> body_properties;  // a:bodyPr of the text body
    std::optional<TableElement> list_style;       // a:lstStyle of the text body
    std::vector<TableElement> paragraphs;         // the text body's paragraphs
    std::optional<TableElement> first_paragraph_properties;      // a:pPr of the first paragraph
    std::optional<TableElement> first_paragraph_end_properties;  // its a:endParaRPr
    std::optional<TableElement> properties;       // a:tcPr
};

struct TableRowElements {
    TableElement row;
    std::vector<TableCellElements> cells;
};

// Where a cell is: zero-based row and column.
struct TableCellPosition {
    std::size_t row = 0;
    std::size_t col = 0;
    bool operator==(const TableCellPosition&) const = default;
};

// A table as read, its offsets in the text it was read from.
struct TableInspection {
    TableElement table;
    std::optional<TableElement> properties;  // a:tblPr
    std::optional<TableElement> grid;        // a:tblGrid
    std::size_t grid_count = 0;              // how many a:tblGrid the table holds
    std::vector<TableElement> columns;       // a:gridCol of the grid
    std::vector<TableRowElements> rows;
    // For each cell (row by row), the origin of the merge it belongs to; a cell outside every
    // merge is its own origin. Filled by check_table_grid.
    std::vector<TableCellPosition> origins;

    std::size_t row_count() const { return rows.size(); }
    std::size_t column_count() const { return columns.size(); }
    const TableCellElements& cell(std::size_t row, std::size_t col) const { return rows[row].cells[col]; }
    const TableCellPosition& origin_of(std::size_t row, std::size_t col) const {
        return origins[row * columns.size() + col];
    }
    // The merge rectangle a cell belongs to, by its origin's spans.
    const CellMergeFlags& merge_of(std::size_t row, std::size_t col) const {
        const TableCellPosition& origin = origin_of(row, col);
        return cell(origin.row, origin.col).merge;
    }
};

// Reads the table whose start tag (`tbl`, not self-closing) the reader returned last, through
// its end tag. Xml text decode "unexpected end of XML while reading a table" when the input ends
// inside it; invalid merge attributes as extract_cell_merge_flags.
Result<TableInspection> read_table_elements(xml::Reader& reader, const xml::Event& table_start);

// Checks that the table forms a grid and fills its origins: at least one column and one row,
// one cell per column in every row, every merge inside the grid and every merged-over cell in
// exactly one merge. Invalid input naming the first fault ("table row 1 has 3 cells for 2 grid
// columns", "table cell 0,1 is merged over outside any merge", ...).
Status check_table_grid(TableInspection& table);

// The `table_index`-th table of the slide (`tbl` start tags in document order), read and
// checked. The whole slide is read, so malformed XML anywhere is the reader's xml error.
// Invalid input "table index {} was not found".
Result<TableInspection> inspect_slide_table(std::string_view slide_xml, std::uint64_t table_index);

}  // namespace varnex
