/*
 * Carries out structural edits of one slide table: inserting and deleting rows and columns,
 * setting or clearing cell merges, and setting the table's style flags. Each public function goes
 * through edit_table_in_slide, which reads and checks the table with inspect_slide_table. The edit
 * then checks its arguments against the inspected grid and queues byte-range splices. Finally the
 * slide is written once, with the bytes outside every splice copied unchanged. Splice callbacks
 * hold references into the inspected table and the caller's arguments, which stay alive until the
 * splices are written.
 */
#include "text/table_structure.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "text/text_xml_helpers.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {

namespace {

using xml::Event;

// ---- Splicing the table's text -------------------------------------------------------------

// New text for byte ranges of the table (an empty range inserts, an empty writer removes),
// written with the bytes between them in one pass.
class TableSplices {
public:
    using Write = std::function<void(xml::Writer&, std::string_view text)>;

    // Ranges must not overlap, because write copies from each splice's end to the next one's
    // begin.
    void replace(std::size_t begin, std::size_t end, Write write) { splices_.push_back({begin, end, std::move(write)}); }
    void insert(std::size_t at, Write write) { replace(at, at, std::move(write)); }
    void remove(const TableElement& element) { replace(element.begin(), element.end, {}); }
    bool empty() const { return splices_.empty(); }

    void write(std::string_view text, xml::Writer& writer) {
        // The sort is stable, so splices sharing a begin keep the order they were added in: an
        // insertion added first is written first.
        std::stable_sort(splices_.begin(), splices_.end(),
                         [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
        std::size_t at = 0;
        for (const Splice& splice : splices_) {
            // Writes the untouched bytes, then the splice's output; a splice with no writer
            // removes its range. Writers get the whole text so they can copy other elements by
            // offset.
            writer.write_raw(text.substr(at, splice.begin - at));
            if (splice.write) splice.write(writer, text);
            at = splice.end;
        }
        writer.write_raw(text.substr(at));
    }

private:
    struct Splice {
        std::size_t begin;
        std::size_t end;
        Write write;
    };
    std::vector<Splice> splices_;
};

// The table's edit: adds its splices, returns its count.
using TableEdit = std::function<Result<std::uint64_t>(const TableInspection&, TableSplices&)>;

Result<SlideRewrite> edit_table_in_slide(std::string_view slide_xml, std::uint64_t table_index, const TableEdit& edit) {
    // Offsets in the inspection are positions in slide_xml, the text the splices apply to.
    VARNEX_TRY_ASSIGN(const TableInspection table, inspect_slide_table(slide_xml, table_index));
    TableSplices splices;
    VARNEX_TRY_ASSIGN(const std::uint64_t count, edit(table, splices));
    // With nothing to change, the input comes back as it was.
    if (splices.empty()) return SlideRewrite{std::string(slide_xml), count};
    xml::Writer writer(slide_xml.size() + 1024);
    splices.write(slide_xml, writer);
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), count};
}

// ---- Copies of rows, cells and columns -----------------------------------------------------

void copy(xml::Writer& writer, std::string_view text, const TableElement& element) {
    writer.write_raw(text.substr(element.begin(), element.end - element.begin()));
}

// The element's start tag, opened even when it was self-closing.
void open_like(xml::Writer& writer, const Event& start) {
    // A full start tag is copied byte for byte. A self-closing one is rebuilt and written open, so
    // the caller writes the end tag.
    if (start.kind == xml::EventKind::Start) return writer.write_raw(start.raw);
    xml::OwnedTag tag = xml::rewrite_event_optional_attributes(start, {});
    tag.empty = false;
    writer.write_tag(tag);
}

// The attributes a copied cell does not take: a copy belongs to no merge, and an id is one cell's.
const xml::OptionalAttributeValues kCellAttributesNotCopied = {
    {"rowSpan", std::nullopt}, {"gridSpan", std::nullopt}, {"hMerge", std::nullopt},
    {"vMerge", std::nullopt}, {"id", std::nullopt}};

// An empty cell in the image of `cell`: its attributes and properties, its text body's
// properties and list style, one paragraph with the properties and end-of-paragraph run
// properties of its first paragraph, and no run (PowerPoint's empty cell).
void write_empty_copy_of_cell(xml::Writer& writer, std::string_view text, const TableCellElements& cell) {
    xml::OwnedTag tag = xml::rewrite_event_optional_attributes(cell.cell.start, kCellAttributesNotCopied);
    tag.empty = false;
    writer.write_tag(tag);
    // New elements take the cell's own prefix, so an a:tc gets a:bodyPr, a:p and so on.
    const std::string prefix = xml::element_prefix(cell.cell.start.name);
    if (cell.text_body) {
        open_like(writer, cell.text_body->start);
        if (cell.body_properties) copy(writer, text, *cell.body_properties);
        else writer.element(prefix + "bodyPr").empty();
        if (cell.list_style) copy(writer, text, *cell.list_style);
        const std::string paragraph =
            cell.paragraphs.empty() ? prefix + "p" : std::string(cell.paragraphs.front().start.name);
        if (!cell.first_paragraph_properties && !cell.first_paragraph_end_properties) {
            writer.element(paragraph).empty();
        } else {
            writer.element(paragraph).open();
            // pPr comes before endParaRPr, the order they take in a paragraph, with no run between
            // them.
            if (cell.first_paragraph_properties) copy(writer, text, *cell.first_paragraph_properties);
            if (cell.first_paragraph_end_properties) copy(writer, text, *cell.first_paragraph_end_properties);
            writer.write_end(paragraph);
        }
        writer.write_end(cell.text_body->start.name);
    } else {
        // A cell with no text body gets a minimal one.
        writer.element(prefix + "txBody").open();
        writer.element(prefix + "bodyPr").empty();
        writer.element(prefix + "lstStyle").empty();
        writer.element(prefix + "p").empty();
        writer.write_end(prefix + "txBody");
    }
    // tcPr follows the text body, as in the copied cell.
    if (cell.properties) copy(writer, text, *cell.properties);
    writer.write_end(cell.cell.start.name);
}

// The row's start tag (its height) and an empty copy of each of its cells; its extensions, which
// hold the row's own id, stay behind.
void write_empty_copy_of_row(xml::Writer& writer, std::string_view text, const TableRowElements& row) {
    // Each cell becomes an empty copy, so merged cells of the neighbour become plain cells in the
    // new row.
    open_like(writer, row.row.start);
    for (const TableCellElements& cell : row.cells) write_empty_copy_of_cell(writer, text, cell);
    writer.write_end(row.row.start.name);
}

// ---- Checks --------------------------------------------------------------------------------

tl::unexpected<VarnexError> row_out_of_range(std::uint64_t row_index, std::size_t rows) {
    return invalid_input(fmt::format("table row index {} out of range (table has {} rows)", row_index, rows));
}
tl::unexpected<VarnexError> column_out_of_range(std::uint64_t col_index, std::size_t cols) {
    return invalid_input(fmt::format("table column index {} out of range (table has {} columns)", col_index, cols));
}

// Whether a merge spans across the line between row `row` - 1 and row `row`.
bool merge_crosses_above_row(const TableInspection& table, std::size_t row) {
    // A cell here that is owned by an origin in a row above belongs to a crossing merge. For
    // example, an origin at 0,1 with rowSpan 2 owns 1,1, so the line above row 1 is crossed.
    for (std::size_t c = 0; c < table.column_count(); ++c)
        if (table.origin_of(row, c).row < row) return true;
    return false;
}
// Whether a merge spans across the line between column `col` - 1 and column `col`.
bool merge_crosses_left_of_column(const TableInspection& table, std::size_t col) {
    // Likewise, gridSpan 3 at 2,0 crosses the lines left of columns 1 and 2.
    for (std::size_t r = 0; r < table.row_count(); ++r)
        if (table.origin_of(r, col).col < col) return true;
    return false;
}

// ---- Merges --------------------------------------------------------------------------------

enum class MergeKind { Merge, Unmerge };

Result<MergeKind> merge_kind(std::string_view kind) {
    if (kind == "merge") return MergeKind::Merge;
    // `split` is another name for unmerge.
    if (kind == "unmerge" || kind == "split") return MergeKind::Unmerge;
    return invalid_input(fmt::format("unknown table cell merge edit: {}", kind));
}

// The range's cells must each belong to a merge that lies wholly inside the range.
Status check_merge_range(const TableInspection& table, const TableCellRange& range) {
    const std::size_t rows = table.row_count(), cols = table.column_count();
    // Only the maxima are checked; the caller has ensured min <= max, so the minima are in range
    // too.
    if (range.row_max >= rows || range.col_max >= cols)
        return invalid_input(fmt::format("table cell {},{} is outside {}x{} table", range.row_max, range.col_max, rows, cols));
    for (std::size_t r = range.row_min; r <= range.row_max; ++r) {
        for (std::size_t c = range.col_min; c <= range.col_max; ++c) {
            const TableCellPosition& origin = table.origin_of(r, c);
            // The cell's whole merge rectangle, from its origin over the origin's spans, must lie
            // in the range. For range 0,0 to 0,1 and a merge at 0,0 with rowSpan 2, the rectangle
            // reaches row 1, so the range is refused.
            const CellMergeFlags& merge = table.merge_of(r, c);
            // Spans are within the grid (checked on reading), so these sums do not overflow.
            if (origin.row < range.row_min || origin.col < range.col_min ||
                origin.row + merge.row_span - 1 > range.row_max || origin.col + merge.grid_span - 1 > range.col_max)
                return invalid_input(fmt::format("table cells {},{} to {},{} overlap part of the merge at {},{}",
                                                 range.row_min, range.col_min, range.row_max, range.col_max,
                                                 origin.row, origin.col));
        }
    }
    return {};
}

// The cell's start tag with the merge attributes of `flags` (spans of 1 and false flags removed).
xml::OwnedTag cell_tag_with(const Event& cell_start, const CellMergeFlags& flags) {
    // The strings are made here so that the views passed to the rewrite point at live text during
    // the call.
    const std::string row_span = std::to_string(flags.row_span), grid_span = std::to_string(flags.grid_span);
    const auto when = [](bool present, std::string_view value) {
        return present ? std::optional<std::string_view>(value) : std::nullopt;
    };
    return xml::rewrite_event_optional_attributes(cell_start, {{"rowSpan", when(flags.row_span > 1, row_span)},
                                                               {"gridSpan", when(flags.grid_span > 1, grid_span)},
                                                               {"hMerge", when(flags.h_merge, "1")},
                                                               {"vMerge", when(flags.v_merge, "1")}});
}

// The paragraphs of a text, one (or one per line) for each string.
void write_paragraphs(xml::Writer& writer, std::span<const std::string> paragraphs) {
    // Each string goes to write_replacement_paragraphs in turn; an empty span writes no paragraph.
    for (const std::string& paragraph : paragraphs) write_replacement_paragraphs(writer, paragraph);
}

// Puts `paragraphs` in place of the cell's paragraphs, keeping the rest of its text body; the
// cell's start tag is written by `tag` (which the splice of a self-closing cell or a cell without
// a text body also takes).
void splice_cell_text(TableSplices& splices, const TableCellElements& cell, xml::OwnedTag tag,
                      std::span<const std::string> paragraphs) {
    const std::string prefix = xml::element_prefix(cell.cell.start.name);
    const auto new_body = [prefix, paragraphs](xml::Writer& writer) {
        writer.element(prefix + "txBody").open();
        writer.element(prefix + "bodyPr").empty();
        writer.element(prefix + "lstStyle").empty();
        write_paragraphs(writer, paragraphs);
        writer.write_end(prefix + "txBody");
    };
    // A cell without a text body, or a self-closing cell (which has no children), gets a new body
    // right after its start tag. A self-closing cell is replaced whole and closed here.
    if (!cell.text_body || cell.cell.self_closing()) {
        const bool self_closing = cell.cell.self_closing();
        tag.empty = false;
        // For a cell with content only the start tag is replaced, so existing children such as
        // tcPr follow the new body.
        const std::size_t end = self_closing ? cell.cell.end : cell.cell.content_begin();
        splices.replace(cell.cell.begin(), end, [tag, new_body, self_closing](xml::Writer& writer, std::string_view) {
            writer.write_tag(tag);
            new_body(writer);
            if (self_closing) writer.write_end(tag.name);
        });
        return;
    }
    // The start tag is replaced by `tag`; the body is edited by separate splices.
    splices.replace(cell.cell.begin(), cell.cell.content_begin(),
                    [tag](xml::Writer& writer, std::string_view) { writer.write_tag(tag); });
    const TableElement& body = *cell.text_body;
    if (body.self_closing()) {
        // A self-closing body is replaced whole by an open one holding an empty bodyPr and the
        // paragraphs. `body` refers into the inspected table, which outlives the writing.
        splices.replace(body.begin(), body.end, [&body, paragraphs, prefix](xml::Writer& writer, std::string_view) {
            open_like(writer, body.start);
            writer.element(prefix + "bodyPr").empty();
            write_paragraphs(writer, paragraphs);
            writer.write_end(body.start.name);
        });
        return;
    }
    // Otherwise the old paragraphs are removed and the new ones go in before the body's end tag,
    // so bodyPr, lstStyle and other children stay where they are.
    for (const TableElement& paragraph : cell.paragraphs) splices.remove(paragraph);
    splices.insert(body.content_end,
                   [paragraphs](xml::Writer& writer, std::string_view) { write_paragraphs(writer, paragraphs); });
}

// The tblPr attributes accepted as flags, in the order they are written.
constexpr std::array<std::string_view, 6> kTableStyleFlags = {"firstRow", "firstCol", "lastRow",
                                                              "lastCol",  "bandRow",  "bandCol"};

}  // namespace

Result<SlideRewrite> insert_table_row_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                               std::uint64_t row_index) {
    return edit_table_in_slide(slide_xml, table_index, [row_index](const TableInspection& table, TableSplices& splices)
                                   -> Result<std::uint64_t> {
        const std::size_t rows = table.row_count();
        // row_index == rows appends after the last row. The checked grid has at least one row, so
        // rows.back() exists.
        if (row_index > rows) return row_out_of_range(row_index, rows);
        // Appending splits no merge, so only insertion before an existing row is checked.
        if (row_index < rows && merge_crosses_above_row(table, row_index))
            return invalid_input(fmt::format("cannot insert row {} through merged cells", row_index));
        // The new row copies the row above, or the first row when inserting at the top.
        const TableRowElements& neighbour = table.rows[row_index == 0 ? 0 : row_index - 1];
        const std::size_t at = row_index < rows ? table.rows[row_index].row.begin() : table.rows.back().row.end;
        splices.insert(at, [&neighbour](xml::Writer& writer, std::string_view text) {
            write_empty_copy_of_row(writer, text, neighbour);
        });
        return 1;
    });
}

Result<SlideRewrite> delete_table_row_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                               std::uint64_t row_index) {
    return edit_table_in_slide(slide_xml, table_index, [row_index](const TableInspection& table, TableSplices& splices)
                                   -> Result<std::uint64_t> {
        const std::size_t rows = table.row_count();
        if (row_index >= rows) return row_out_of_range(row_index, rows);
        if (rows == 1) return invalid_input("cannot delete the last row of a table");
        // merge_of gives the spans of the cell's whole merge, so merged-over cells are caught too.
        // With an origin at 0,0 of rowSpan 2, deleting row 1 is refused.
        for (std::size_t c = 0; c < table.column_count(); ++c)
            if (table.merge_of(row_index, c).row_span > 1)
                return invalid_input(fmt::format("cannot delete row {} because it contains merged cells", row_index));
        splices.remove(table.rows[row_index].row);
        return 1;
    });
}

Result<SlideRewrite> insert_table_column_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                                  std::uint64_t col_index) {
    return edit_table_in_slide(slide_xml, table_index, [col_index](const TableInspection& table, TableSplices& splices)
                                   -> Result<std::uint64_t> {
        const std::size_t cols = table.column_count();
        if (col_index > cols) return column_out_of_range(col_index, cols);
        if (col_index < cols && merge_crosses_left_of_column(table, col_index))
            return invalid_input(fmt::format("cannot insert column {} through merged cells", col_index));
        // The new column copies the one to its left, or the first column when inserting at 0.
        const std::size_t neighbour = col_index == 0 ? 0 : col_index - 1;
        const TableElement& column = table.columns[neighbour];
        const std::size_t grid_at = col_index < cols ? table.columns[col_index].begin() : table.columns.back().end;
        splices.insert(grid_at, [&column](xml::Writer& writer, std::string_view) {
            // The gridCol is rebuilt with its attributes unchanged and written self-closing, so
            // none of its children are copied.
            xml::OwnedTag tag = xml::rewrite_event_optional_attributes(column.start, {});
            tag.empty = true;  // the width; the extensions, which hold the column's own id, stay behind
            writer.write_tag(tag);
        });
        // Each row gets an empty copy of its own cell in the neighbour column; check_table_grid
        // made sure every row has cols cells.
        for (const TableRowElements& row : table.rows) {
            const TableCellElements& cell = row.cells[neighbour];
            const std::size_t at = col_index < cols ? row.cells[col_index].cell.begin() : row.cells.back().cell.end;
            splices.insert(at, [&cell](xml::Writer& writer, std::string_view text) {
                write_empty_copy_of_cell(writer, text, cell);
            });
        }
        return 1;
    });
}

Result<SlideRewrite> delete_table_column_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                                  std::uint64_t col_index) {
    return edit_table_in_slide(slide_xml, table_index, [col_index](const TableInspection& table, TableSplices& splices)
                                   -> Result<std::uint64_t> {
        const std::size_t cols = table.column_count();
        if (col_index >= cols) return column_out_of_range(col_index, cols);
        if (cols == 1) return invalid_input("cannot delete the last column of a table");
        for (std::size_t r = 0; r < table.row_count(); ++r)
            if (table.merge_of(r, col_index).grid_span > 1)
                return invalid_input(
                    fmt::format("cannot delete column {} because it contains merged cells at row {}", col_index, r));
        // The gridCol and that cell of every row are removed together, keeping one cell per
        // column.
        splices.remove(table.columns[col_index]);
        for (const TableRowElements& row : table.rows) splices.remove(row.cells[col_index].cell);
        return 1;
    });
}

CellMergeFlags table_cell_merge_attributes(const TableCellRange& range, std::uint64_t row, std::uint64_t col) {
    // For rows 1..2 and columns 3..5, origin 1,3 gets gridSpan 3 and rowSpan 2; 1,4 gets hMerge,
    // 2,3 gets vMerge and 2,4 gets both. A one-cell range gives default flags, which means no
    // merge attributes.
    if (row == range.row_min && col == range.col_min)
        return CellMergeFlags{.grid_span = range.col_max - range.col_min + 1, .row_span = range.row_max - range.row_min + 1};
    return CellMergeFlags{.h_merge = col > range.col_min, .v_merge = row > range.row_min};
}

Result<SlideRewrite> set_table_cell_merge_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                                   const TableCellRange& range, std::string_view kind,
                                                   std::span<const std::string> paragraphs) {
    // The kind and the range order are checked before the slide is read.
    VARNEX_TRY_ASSIGN(const MergeKind merge, merge_kind(kind));
    if (range.row_min > range.row_max)
        return invalid_input(fmt::format("row_min {} is greater than row_max {}", range.row_min, range.row_max));
    if (range.col_min > range.col_max)
        return invalid_input(fmt::format("col_min {} is greater than col_max {}", range.col_min, range.col_max));
    return edit_table_in_slide(slide_xml, table_index, [&](const TableInspection& table, TableSplices& splices)
                                   -> Result<std::uint64_t> {
        VARNEX_TRY(check_merge_range(table, range));
        // Only a merge with paragraphs replaces text, and only in the origin; unmerging leaves
        // every cell's content as it is.
        const bool sets_text = merge == MergeKind::Merge && !paragraphs.empty();
        for (std::size_t r = range.row_min; r <= range.row_max; ++r) {
            for (std::size_t c = range.col_min; c <= range.col_max; ++c) {
                const TableCellElements& cell = table.cell(r, c);
                const CellMergeFlags flags =
                    merge == MergeKind::Merge ? table_cell_merge_attributes(range, r, c) : CellMergeFlags{};
                const bool origin = r == range.row_min && c == range.col_min;
                if (origin && sets_text) {
                    splice_cell_text(splices, cell, cell_tag_with(cell.cell.start, flags), paragraphs);
                } else if (cell.merge != flags) {
                    splices.replace(cell.cell.begin(), cell.cell.content_begin(),
                                    [tag = cell_tag_with(cell.cell.start, flags)](xml::Writer& writer, std::string_view) {
                                        writer.write_tag(tag);
                                    });
                }
            }
        }
        // The count is 1 when anything changed and 0 otherwise, whatever the number of cells.
        return splices.empty() ? 0 : 1;
    });
}

Result<SlideRewrite> set_table_style_flags_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                                    std::span<const std::pair<std::string, bool>> flags) {
    std::map<std::string_view, bool> wanted;
    for (const auto& [name, value] : flags) {
        // Unknown names are refused before the slide is read; a repeated name keeps its last
        // value.
        if (std::find(kTableStyleFlags.begin(), kTableStyleFlags.end(), name) == kTableStyleFlags.end())
            return invalid_input(fmt::format("unsupported table style flag: {}", name));
        wanted.insert_or_assign(name, value);
    }
    return edit_table_in_slide(slide_xml, table_index, [&wanted](const TableInspection& table, TableSplices& splices)
                                   -> Result<std::uint64_t> {
        xml::OptionalAttributeValues attributes;
        std::uint64_t changed = 0;
        for (const std::string_view name : kTableStyleFlags) {  // in the schema's order
            const auto found = wanted.find(name);
            if (found == wanted.end()) continue;
            const std::optional<std::string> current =
                table.properties ? xml::raw_attribute(table.properties->start, name) : std::nullopt;
            // A true flag counts as a change unless its raw value is exactly '1', so 'true' is
            // rewritten as '1'. A false flag counts whenever the attribute is present, even as
            // '0'. For firstRow true and bandRow false over firstRow="1" bandRow="1", changed is
            // 1.
            if (found->second ? current != "1" : current.has_value()) ++changed;
            // Every wanted flag is written, changed or not, either as '1' or removed.
            attributes.emplace_back(name, found->second ? std::optional<std::string_view>("1") : std::nullopt);
        }
        if (changed == 0) return 0;
        if (table.properties) {
            const Event& start = table.properties->start;
            // Only the start tag is replaced, so tblPr's children are kept.
            splices.replace(start.offset, start.offset + start.raw.size(),
                            [tag = xml::rewrite_event_optional_attributes(start, attributes)](
                                xml::Writer& writer, std::string_view) { writer.write_tag(tag); });
        } else {
            // Without a tblPr, a new one with the table's prefix goes right after the tbl start
            // tag.
            const std::string name = xml::element_prefix(table.table.start.name) + "tblPr";
            splices.insert(table.table.content_begin(), [name, attributes](xml::Writer& writer, std::string_view) {
                auto element = writer.element(name);
                for (const auto& [attribute, value] : attributes) element.attr(attribute, value);
                element.empty();
            });
        }
        // The number of flags whose value changed.
        return changed;
    });
}

}  // namespace varnex
