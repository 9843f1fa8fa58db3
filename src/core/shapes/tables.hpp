// New tables: a graphic frame holding a DrawingML table with equal columns and rows, the theme's
// medium table style, and optional text in chosen cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/json_input.hpp"
#include "shapes/shape_add_frame.hpp"
#include "shapes/shape_xml_writers.hpp"
#include "xml/xml_events.hpp"

namespace varnex {

// The text of one cell, 0-based; the first of several texts for one cell wins.
struct CellText {
    std::uint64_t row = 0;
    std::uint64_t col = 0;
    std::string text;
};
// `cell_texts_json`: an array of [row, col, "text"] triples, e.g. [[0, 0, "Name"]]; [] is none.
json::InputStatus parse_json_argument(std::string_view text, std::vector<CellText>& cells);

struct TableAddSummary {
    ShapeAddSlide slide;
    std::uint64_t table_index = 0;  // tables on the slide before this one
    std::uint64_t shape_id = 0;
    std::uint64_t rows = 0;
    std::uint64_t cols = 0;
    PackageWriteFacts facts;

    template <class F>
    void fields(F&& f) const {
        slide.fields(f);
        f("table_index", table_index);
        f("shape_id", shape_id);
        f("rows", rows);
        f("cols", cols);
        facts.fields(f);
    }
};

// ---- Writers (also for rows and columns added to existing tables) ---------------------------

// <a:gridCol w="{width}"/>
void write_grid_column(xml::Writer& writer, std::int64_t width);
// <a:tc> with a text body of one paragraph holding one empty run, and empty cell properties.
void write_empty_table_cell(xml::Writer& writer);
// <a:tr h="{height}"> with `cells` empty cells.
void write_empty_table_row(xml::Writer& writer, std::int64_t height, std::uint64_t cells);

struct TableSpec {
    std::uint64_t rows = 0;
    std::uint64_t cols = 0;
    ShapeFrame frame;
    const std::vector<CellText>* cells = nullptr;
};
// Refuses zero rows or columns, a cell outside the table and a table whose markup would pass
// 4 GiB, before anything is written.
Status check_table_spec(const TableSpec& spec);
// <p:graphicFrame> named "Table {id}" holding the table; cell texts through the text body writer.
void write_table_frame(xml::Writer& writer, std::uint64_t id, const TableSpec& spec);

// ---- Operations ------------------------------------------------------------------------------

Result<TableAddSummary> add_table_with_cell_texts(const std::string& input, const std::string& output,
                                                  std::uint64_t slide_index, const ShapeTarget& target,
                                                  std::uint64_t rows, std::uint64_t cols, std::uint64_t x_emu,
                                                  std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu,
                                                  const std::vector<CellText>& cell_texts);
Result<TableAddSummary> add_table(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                  const ShapeTarget& target, std::uint64_t rows, std::uint64_t cols,
                                  std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu);

}  // namespace varnex
