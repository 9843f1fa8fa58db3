// Cell values written into a worksheet part by streaming its events: every event that no
// update touches is copied back byte for byte.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "workbook/cell_reference.hpp"
#include "workbook/shared_strings.hpp"
#include "workbook/workbook_records.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// Rewrites one worksheet with the updates:
// - `dimension` spans its old range and every cell written;
// - existing cells with a value keep their attributes but `t`, `vm` and `cm` and get the new
//   content; cleared cells become empty elements; clearing a missing cell creates nothing;
// - new cells go into their row in column order (before the row's extension list), new rows
//   into `sheetData` in row order; an empty `<sheetData/>` or `<row/>` is opened for them;
//   a row's `spans` widens to hold its new cells;
// - strings go to the shared-strings table when there is one, else inline.
// Formulas are never broken: a value for a cell holding a formula, clearing the master of a
// shared formula, and writing or clearing a cell inside an array or data-table formula's range
// all fail with "worksheet cell to update holds a formula".
class WorksheetCellRewriter {
public:
    WorksheetCellRewriter(const CellUpdates& updates, SharedStringTable* strings);
    Result<std::string> rewrite(std::string_view xml);
    // Whether a cleared cell held a formula: the workbook's calculation chain may then list a
    // cell without one, which Excel repairs.
    bool removed_formula() const { return removed_formula_; }

private:
    using Pending = std::map<CellPosition, WorkbookCellValue>::const_iterator;
    struct ExistingCell;

    // The dimension widened to the cells written; absent when it already holds them (or its
    // `ref` is not a range), so that it is copied as it is.
    std::optional<xml::OwnedTag> dimension_start(const xml::Event& dimension) const;
    // The sheetData start tag; an empty <sheetData/> is opened for new rows and closed again.
    Status write_start(const xml::Event& sheet_data);
    // The content of sheetData (at `depth`) through its end tag.
    Status write_sheet_data(xml::Reader& reader, std::size_t depth);
    // One row, from its start tag through its end.
    Status write_row(xml::Reader& reader, const xml::Event& row);
    // New rows for the pending cells of rows before `row`.
    Status write_rows_before(std::uint32_t row);
    // New cells for the pending cells of `row` left of `before_column`.
    Status write_cells_in_row(std::uint32_t row, std::uint32_t before_column);
    // An existing cell of a row that has updates, from its start tag through its end.
    Status write_existing_cell(xml::Reader& reader, const xml::Event& cell, std::uint32_t row,
                               std::uint32_t& last_column);
    // Reads a cell's content through its end tag (at `depth`), copying it or not, noting formulas.
    Status pass_cell_content(xml::Reader& reader, std::size_t depth, bool copy, ExistingCell* content);
    // Keeps the range of an array or data-table formula; true when the formula is a master
    // whose cell must keep it (shared with a range, array, data table).
    bool note_formula(const xml::Event& formula);
    Status refuse_in_formula_range(CellPosition cell) const;
    // One cell: `start` (attributes kept or the new reference) with `t` for strings, and the
    // value. Text XML cannot hold makes the writer, and so the rewrite, fail.
    void write_cell(const xml::OwnedTag& start, const WorkbookCellValue& value);

    const CellUpdates& updates_;
    SharedStringTable* strings_;
    Pending pending_;
    std::string prefix_;                   // of the worksheet's own elements (from sheetData)
    std::vector<CellRange> formula_ranges_;  // of array and data-table formulas seen so far
    std::uint32_t last_row_ = 0;
    bool removed_formula_ = false;
    xml::Writer out_;
};

}  // namespace varnex
