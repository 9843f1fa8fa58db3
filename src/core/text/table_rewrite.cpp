/*
 * Rewrites the text of addressed table cells in one streaming pass over a slide's XML, copying all
 * other events to a writer. TablePosition tracks the current table, row and cell from each Start
 * and End event. While an addressed cell is open, its TextReplacement rewrites the events inside
 * it. When that cell has no text element, its first paragraph gets a new run instead.
 */
#include "text/table_rewrite.hpp"

#include <optional>

#include "text/text_xml_helpers.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

namespace {

using xml::Event;
using xml::EventKind;

// Where the reader is in the tables of a slide: the counters, and the depth just inside the
// current table, row and cell (0 when outside; an element's inside is at depth 1 or more).
struct TablePosition {
    std::uint64_t tables = 0;
    std::uint64_t rows = 0;
    std::uint64_t cells = 0;
    std::size_t table_depth = 0;
    std::size_t row_depth = 0;
    std::size_t cell_depth = 0;

    // Call for a start tag with the depth after it; returns the address of a cell it opens.
    std::optional<TableCellAddress> open(const Event& event, std::size_t depth) {
        const std::string_view local = event.local_name();
        // The table counter never resets, so tables are numbered across the whole slide; rows
        // restart for each table.
        if (local == "tbl") {
            ++tables;
            rows = 0;
            table_depth = depth;
            row_depth = cell_depth = 0;
        } else if (local == "tr" && table_depth != 0 && row_depth == 0) {
            ++rows;
            cells = 0;
            row_depth = depth;
        } else if (local == "tc" && row_depth != 0 && cell_depth == 0) {
            ++cells;
            cell_depth = depth;
            // Counters are one-based here, so after subtracting one the second `tc` of the first
            // `tr` of the first `tbl` is {0, 0, 1}.
            return TableCellAddress{tables - 1, rows - 1, cells - 1};
        }
        return std::nullopt;
    }
    // Call for an end tag with the depth after it; true when it closes the current cell.
    bool close(std::size_t depth) {
        // An element whose start tag left depth d closes with the end tag that leaves less than d.
        // A depth of 0 means nothing is open, since no depth is below it.
        const bool closes_cell = depth < cell_depth;
        if (depth < cell_depth) cell_depth = 0;
        if (depth < row_depth) row_depth = 0;
        if (depth < table_depth) table_depth = 0;
        return closes_cell;
    }
};

}  // namespace

Result<SlideRewrite> replace_table_cell_texts_in_slide(std::string_view slide_xml, const TableCellTexts& texts) {
    xml::Reader reader(slide_xml);
    xml::Writer writer(slide_xml.size() + 64);
    TablePosition position;
    std::optional<TextReplacement> cell;  // the cell being rewritten, if any
    // Points into `texts`, which outlives the loop.
    const std::string* cell_text = nullptr;
    bool fill_first_paragraph = false;    // that cell has no text element: its first paragraph gets a run
    std::uint64_t count = 0;
    for (;;) {
        VARNEX_TRY_ASSIGN(const Event event, reader.next());
        if (event.kind == EventKind::Eof) break;
        if (event.kind == EventKind::Start) {
            if (const auto address = position.open(event, reader.depth())) {
                const auto found = texts.find(*address);
                cell.reset();
                fill_first_paragraph = false;
                if (found != texts.end()) {
                    cell_text = &found->second;
                    // The cell's content is read ahead from its start tag to learn whether it
                    // holds a text element.
                    const TextContent content = read_text_content(slide_xml.substr(event.offset));
                    cell.emplace(content, found->second);
                    fill_first_paragraph = !content.has_text_element;
                    // A cell without a text element counts only if a paragraph gets filled, so a
                    // cell with no paragraph counts nothing.
                    if (content.has_text_element) ++count;
                }
                // The start tag is copied unchanged and not given to the replacement.
                writer.write(event);
                continue;
            }
        }
        // Only the first `p` in the cell is filled; the helper takes over the reader and writer
        // for that paragraph.
        if (cell && fill_first_paragraph && event.is_start_like() && event.local_name() == "p") {
            VARNEX_TRY(write_paragraph_with_new_run(reader, writer, event, *cell_text));
            fill_first_paragraph = false;
            ++count;
            continue;
        }
        // Every End event updates the position; the cell's own end tag ends the replacement.
        if (event.kind == EventKind::End && position.close(reader.depth())) {
            cell.reset();
            writer.write(event);
            continue;
        }
        if (cell) cell->write(event, reader.depth(), writer);
        else writer.write(event);
    }
    VARNEX_TRY_ASSIGN(std::string xml, writer.finish());
    return SlideRewrite{std::move(xml), count};
}

Result<SlideRewrite> replace_table_cell_text_in_slide(std::string_view slide_xml, std::uint64_t table_index,
                                                      std::uint64_t row_index, std::uint64_t col_index,
                                                      std::string_view text) {
    TableCellTexts texts;
    texts.emplace(TableCellAddress{table_index, row_index, col_index}, std::string(text));
    return replace_table_cell_texts_in_slide(slide_xml, texts);
}

Result<TableCellReplacementSummary> replace_table_cell_text(const std::string& input, const std::string& output,
                                                            std::uint64_t slide_index, std::uint64_t table_index,
                                                            std::uint64_t row_index, std::uint64_t col_index,
                                                            std::string_view replacement) {
    VARNEX_TRY_ASSIGN(const auto edited, rewrite_slide_at_index(input, output, slide_index, [&](std::string_view xml) {
                          return replace_table_cell_text_in_slide(xml, table_index, row_index, col_index,
                                                                  replacement);
                      }));
    return TableCellReplacementSummary{.path = PathText{output},
                                       .slide_index = slide_index,
                                       .indices = {.table_index = table_index, .row_index = row_index,
                                                   .col_index = col_index},
                                       .replacements = edited.value,
                                       .facts = edited.facts};
}

}  // namespace varnex
