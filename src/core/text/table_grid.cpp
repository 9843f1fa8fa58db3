/*
 * Reads one DrawingML table from a slide's XML in a single forward pass and checks that its cells
 * form a grid. inspect_slide_table finds the requested `tbl`. read_table_elements, read_row,
 * read_cell and read_text_body all build on read_children, and they record the byte range of each
 * element they keep instead of copying its text. Each helper leaves the reader just past the
 * element it was given. check_table_grid must run on the fully read table; it fills `origins`,
 * which later edits consult.
 */
#include "text/table_grid.hpp"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

using xml::Event;
using xml::EventKind;

// Ends the element right after its start tag. This is final for a self-closing tag and a
// placeholder that read_children overwrites otherwise.
TableElement element_at(const Event& start) {
    const std::size_t after = start.offset + start.raw.size();
    return TableElement{start, after, after};
}

// Reads the children of the element whose start tag the reader returned last, handing the start
// tag of each to `on_child` (which reads through that child's end), and gives the element.
template <class OnChild>
Result<TableElement> read_children(xml::Reader& reader, const Event& start, OnChild&& on_child) {
    TableElement element = element_at(start);
    if (start.kind == EventKind::Empty) return element;
    // Depth after the start tag. Children's end tags return the depth to this level, so the first
    // End event that drops below it is the element's own.
    const std::size_t inside = reader.depth();
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) return end_of_xml_while("reading a table");
        // For example, if the start tag leaves depth 3, a child's end tag leaves 3 again and is
        // passed over, while this element's end tag leaves 2.
        if (event.kind == EventKind::End && reader.depth() < inside) {
            element.content_end = event.offset;
            element.end = reader.offset();
            return element;
        }
        // on_child must read through the child's end so that its events skip this loop. Other
        // events are ignored, so a callback that reads nothing leaves grandchildren's tags to this
        // loop, where only depth decides the end.
        if (event.is_start_like()) VARNEX_TRY(on_child(event));
    }
}

// An element whose content does not matter here (read without recursion, however deep it nests).
Result<TableElement> read_element(xml::Reader& reader, const Event& start) {
    return read_children(reader, start, [](const Event&) -> Status { return {}; });
}

// The first of a kind is kept; later ones are read past.
Status keep_first(xml::Reader& reader, const Event& start, std::optional<TableElement>& kept) {
    // The element is read even when not kept, so the reader always ends past it; for two tcPr only
    // the first one's range is kept.
    VARNEX_TRY_ASSIGN(TableElement element, read_element(reader, start));
    if (!kept) kept = std::move(element);
    return {};
}

Status skip(xml::Reader& reader, const Event& start) { return read_element(reader, start).map([](const TableElement&) {}); }

Status read_text_body(xml::Reader& reader, const Event& start, TableCellElements& cell) {
    VARNEX_TRY_ASSIGN(cell.text_body, read_children(reader, start, [&](const Event& child) -> Status {
        const std::string_view local = child.local_name();
        if (local == "bodyPr") return keep_first(reader, child, cell.body_properties);
        if (local == "lstStyle") return keep_first(reader, child, cell.list_style);
        if (local != "p") return skip(reader, child);
        // Later paragraphs are kept as whole elements only; just the first one's pPr and
        // endParaRPr serve as the model for empty copies.
        if (!cell.paragraphs.empty()) {
            VARNEX_TRY_ASSIGN(TableElement paragraph, read_element(reader, child));
            cell.paragraphs.push_back(std::move(paragraph));
            return {};
        }
        VARNEX_TRY_ASSIGN(TableElement paragraph, read_children(reader, child, [&](const Event& part) -> Status {
            if (part.local_name() == "pPr") return keep_first(reader, part, cell.first_paragraph_properties);
            if (part.local_name() == "endParaRPr") return keep_first(reader, part, cell.first_paragraph_end_properties);
            return skip(reader, part);
        }));
        cell.paragraphs.push_back(std::move(paragraph));
        return {};
    }));
    return {};
}

Result<TableCellElements> read_cell(xml::Reader& reader, const Event& start) {
    TableCellElements cell;
    // Merge attributes come from the start tag before any child is read; an invalid one fails the
    // whole table read.
    VARNEX_TRY_ASSIGN(cell.merge, extract_cell_merge_flags(start));
    VARNEX_TRY_ASSIGN(cell.cell, read_children(reader, start, [&](const Event& child) -> Status {
        const std::string_view local = child.local_name();
        // `text_body` is set only when read_text_body returns, so a later txBody no longer matches
        // here and falls through to skip.
        if (local == "txBody" && !cell.text_body) return read_text_body(reader, child, cell);
        if (local == "tcPr") return keep_first(reader, child, cell.properties);
        return skip(reader, child);
    }));
    return cell;
}

Result<TableRowElements> read_row(xml::Reader& reader, const Event& start) {
    TableRowElements row;
    VARNEX_TRY_ASSIGN(row.row, read_children(reader, start, [&](const Event& child) -> Status {
        if (child.local_name() != "tc") return skip(reader, child);
        VARNEX_TRY_ASSIGN(TableCellElements cell, read_cell(reader, child));
        row.cells.push_back(std::move(cell));
        return {};
    }));
    return row;
}

std::optional<bool> parse_xml_boolean(std::string_view raw) {
    if (raw == "1" || raw == "true") return true;
    if (raw == "0" || raw == "false") return false;
    return std::nullopt;
}

tl::unexpected<VarnexError> invalid_merge_value(std::string_view name, std::string_view raw) {
    return invalid_input(fmt::format("table cell has an invalid {} value: {}", name, xml::utf8_lossy(raw)));
}

}  // namespace

Result<CellMergeFlags> extract_cell_merge_flags(const Event& cell_start) {
    CellMergeFlags flags;
    bool seen[4] = {false, false, false, false};  // the first of each counts, as attribute readers take it
    for (const xml::Attribute& attribute : cell_start.attributes()) {
        const std::string_view name = attribute.name;
        const int which = name == "gridSpan" ? 0 : name == "rowSpan" ? 1 : name == "hMerge" ? 2 : name == "vMerge" ? 3 : -1;
        // The first of a repeated attribute wins: gridSpan="2" followed by gridSpan="0" gives 2
        // with no error.
        if (which < 0 || seen[which]) continue;
        seen[which] = true;
        if (which < 2) {
            const auto span = xml::parse_u64_decimal(attribute.raw_value);
            // A span of zero is rejected rather than taken as absent.
            if (!span || *span == 0) return invalid_merge_value(name, attribute.raw_value);
            (which == 0 ? flags.grid_span : flags.row_span) = *span;
        } else {
            const auto merged = parse_xml_boolean(attribute.raw_value);
            if (!merged) return invalid_merge_value(name, attribute.raw_value);
            (which == 2 ? flags.h_merge : flags.v_merge) = *merged;
        }
    }
    return flags;
}

Result<TableInspection> read_table_elements(xml::Reader& reader, const Event& table_start) {
    TableInspection table;
    VARNEX_TRY_ASSIGN(table.table, read_children(reader, table_start, [&](const Event& child) -> Status {
        const std::string_view local = child.local_name();
        if (local == "tr") {
            VARNEX_TRY_ASSIGN(TableRowElements row, read_row(reader, child));
            table.rows.push_back(std::move(row));
            return {};
        }
        if (local == "tblPr") return keep_first(reader, child, table.properties);
        if (local != "tblGrid") return skip(reader, child);
        // Every tblGrid is counted but only the first is read; check_table_grid rejects the table
        // when the count exceeds one.
        if (++table.grid_count > 1) return skip(reader, child);
        VARNEX_TRY_ASSIGN(table.grid, read_children(reader, child, [&](const Event& column) -> Status {
            if (column.local_name() != "gridCol") return skip(reader, column);
            VARNEX_TRY_ASSIGN(TableElement element, read_element(reader, column));
            table.columns.push_back(std::move(element));
            return {};
        }));
        return {};
    }));
    return table;
}

Status check_table_grid(TableInspection& table) {
    if (table.grid_count > 1) return invalid_input("table has more than one tblGrid");
    const std::size_t rows = table.row_count();
    const std::size_t cols = table.column_count();
    if (cols == 0) return invalid_input("table has no grid columns");
    if (rows == 0) return invalid_input("table has no rows");
    // Cell counts are checked before merges, so table.cell(r, c) below is in range for every r and
    // c.
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t cells = table.rows[r].cells.size();
        if (cells != cols)
            return invalid_input(fmt::format("table row {} has {} cells for {} grid columns", r, cells, cols));
    }
    // Row by row, each origin claims its rectangle before any cell of it is reached; each cell is
    // claimed once at most, so the work is one visit per cell.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    // Real positions are below SIZE_MAX, so this pair marks a cell that no origin has claimed yet.
    const TableCellPosition unclaimed{kNone, kNone};
    table.origins.assign(rows * cols, unclaimed);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            const CellMergeFlags& merge = table.cell(r, c).merge;
            const TableCellPosition owner = table.origins[r * cols + c];
            // A merged-over cell must already be claimed, by an origin visited earlier in row
            // order; its own spans are never read.
            if (merge.merged_over()) {
                if (owner == unclaimed)
                    return invalid_input(fmt::format("table cell {},{} is merged over outside any merge", r, c));
                continue;
            }
            // An origin found already claimed lies inside another rectangle without the flag that
            // says so.
            if (owner != unclaimed)
                return invalid_input(fmt::format("table cell {},{} lies in the merge at {},{} but is not merged over",
                                                 r, c, owner.row, owner.col));
            // r < rows and c < cols, so neither subtraction wraps. In a 3x4 grid, cell 2,1 allows
            // rowSpan 1 and gridSpan up to 3; rowSpan 2 would reach row 3.
            if (merge.row_span > rows - r || merge.grid_span > cols - c)
                return invalid_input(fmt::format("table cell {},{} spans past the {}x{} grid", r, c, rows, cols));
            // The origin claims itself too, so after the loop every cell has an owner.
            for (std::size_t rr = r; rr < r + merge.row_span; ++rr) {
                for (std::size_t cc = c; cc < c + merge.grid_span; ++cc) {
                    TableCellPosition& claimed = table.origins[rr * cols + cc];
                    // Two rectangles overlap here: for example, 0,1 with rowSpan 2 has claimed
                    // 1,1, and 1,0 with gridSpan 2 then reaches it.
                    if (claimed != unclaimed)
                        return invalid_input(fmt::format("table cell {},{} lies in the merges at {},{} and {},{}", rr,
                                                         cc, claimed.row, claimed.col, r, c));
                    claimed = TableCellPosition{r, c};
                }
            }
        }
    }
    return {};
}

Result<TableInspection> inspect_slide_table(std::string_view slide_xml, std::uint64_t table_index) {
    xml::Reader reader(slide_xml);
    std::uint64_t tables = 0;
    std::optional<TableInspection> found;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        // Reading continues after the table is found, so malformed XML later in the slide still
        // fails the call. Only Start `tbl` tags are counted.
        if (found || event.kind != EventKind::Start || event.local_name() != "tbl") continue;
        // Post-increment makes the index zero-based. read_table_elements leaves the reader past
        // that table's end tag.
        if (tables++ == table_index) {
            VARNEX_TRY_ASSIGN(found, read_table_elements(reader, event));
        }
    }
    if (!found) return not_found("table index", table_index);
    VARNEX_TRY(check_table_grid(*found));
    return std::move(*found);
}

}  // namespace varnex
