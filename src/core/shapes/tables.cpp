/*
 * Builds a new DrawingML table from row and column counts, a frame and optional cell texts, and
 * splices it into a slide as one graphic frame. parse_json_argument turns [row, col, text] triples
 * into CellText values. check_table_spec refuses zero counts, out-of-range cells and oversized
 * markup before anything is written. write_table_frame then divides the frame evenly into columns
 * and rows and places each text by walking a sorted map in step with the row-major cell loop.
 * add_table_with_cell_texts runs the check before edit_slide_at_index touches the slide; add_table
 * is the same call with no texts.
 */
#include "shapes/tables.hpp"

#include <map>
#include <utility>

#include <fmt/format.h>

#include "inspect/summary_text_extract.hpp"
#include "text/text_xml_helpers.hpp"

namespace varnex {

namespace {

constexpr std::string_view kTableUri = "http://schemas.openxmlformats.org/drawingml/2006/table";
constexpr std::string_view kMediumStyle2Accent1 = "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}";

// Fragments are held in one buffer and stored without ZIP64; a table is refused before it
// could grow past this.
constexpr std::uint64_t kMaxTableMarkup = std::uint64_t{4} << 30;
// Generous per-piece sizes of the markup (an escaped character takes at most 6 bytes).
constexpr std::uint64_t kCellMarkup = 128;
constexpr std::uint64_t kRowMarkup = 48;
constexpr std::uint64_t kColumnMarkup = 40;
constexpr std::uint64_t kEscapedCharacter = 6;

// Adds a*b to total and reports whether the product and the sum both stayed in 64 bits and the
// total stayed within kMaxTableMarkup. On a false result total may already hold a wrapped or
// oversized value, so check_table_spec's && chain makes no further additions once one fails.
bool add_to(std::uint64_t& total, std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return !__builtin_mul_overflow(a, b, &product) && !__builtin_add_overflow(total, product, &total) &&
           total <= kMaxTableMarkup;
}

json::InputResult<std::uint64_t> index_value(const json::InputDocument& document, const json::InputValue& value,
                                             std::string_view expected) {
    // Only a value of kind Unsigned is accepted; any other kind is refused with a message naming
    // what was expected, e.g. "a row index".
    if (value.kind != json::InputValue::Kind::Unsigned) return tl::unexpected(document.unexpected(value, expected));
    return value.unsigned_value;
}

void write_cell(xml::Writer& writer, const std::string* text) {
    writer.element("a:tc").open();
    writer.element("a:txBody").open();
    writer.element("a:bodyPr").empty();
    writer.element("a:lstStyle").empty();
    // With no text the cell still gets one paragraph holding an empty run, so every cell's text
    // body has a paragraph.
    if (text) {
        write_replacement_paragraphs(writer, *text);
    } else {
        writer.element("a:p").open();
        write_text_run(writer, "");
        writer.write_end("a:p");
    }
    writer.write_end("a:txBody");
    writer.element("a:tcPr").empty();
    writer.write_end("a:tc");
}

}  // namespace

json::InputStatus parse_json_argument(std::string_view text, std::vector<CellText>& cells) {
    constexpr std::string_view kTriple = "a cell text [row, col, text]";
    VARNEX_TRY_ASSIGN(const json::InputDocument document, json::InputDocument::parse(text));
    VARNEX_TRY_ASSIGN(const auto* triples, document.array(document.root(), "a list of cell texts"));
    // Cleared only once the root has parsed as an array, so a malformed document leaves the
    // caller's vector untouched; an error in a later triple leaves the triples before it already
    // pushed.
    cells.clear();
    cells.reserve(triples->size());
    for (const json::InputValue& triple : *triples) {
        VARNEX_TRY_ASSIGN(const auto* items, document.array(triple, kTriple));
        // Each triple must have exactly three items; [0, 0] or [0, 0, "a", 1] is refused with its
        // length.
        if (items->size() != 3)
            return tl::unexpected(document.error_at(triple, fmt::format("invalid length {}, expected {}", items->size(), kTriple)));
        VARNEX_TRY_ASSIGN(const std::uint64_t row, index_value(document, (*items)[0], "a row index"));
        VARNEX_TRY_ASSIGN(const std::uint64_t col, index_value(document, (*items)[1], "a column index"));
        VARNEX_TRY_ASSIGN(const std::string_view cell_text, document.string((*items)[2], "a cell text"));
        cells.push_back(CellText{row, col, std::string(cell_text)});
    }
    return {};
}

void write_grid_column(xml::Writer& writer, std::int64_t width) { writer.element("a:gridCol").attr("w", width).empty(); }

void write_empty_table_cell(xml::Writer& writer) { write_cell(writer, nullptr); }

void write_empty_table_row(xml::Writer& writer, std::int64_t height, std::uint64_t cells) {
    writer.element("a:tr").attr("h", height).open();
    for (std::uint64_t c = 0; c < cells; ++c) write_empty_table_cell(writer);
    writer.write_end("a:tr");
}

Status check_table_spec(const TableSpec& spec) {
    if (spec.rows == 0 || spec.cols == 0) return invalid_input("table rows and columns must be greater than zero");
    // Starts from a fixed 1024 bytes and adds the per-piece allowances; e.g. 1000x1000 gives 1024
    // + 40,000 + 48,000 + 128,000,000 = 128,089,024 bytes, well under 4 GiB, while 6000x6000 needs
    // 36,000,000 x 128 bytes for the cells alone and is refused.
    std::uint64_t markup = 1024;
    bool fits = add_to(markup, spec.cols, kColumnMarkup) && add_to(markup, spec.rows, kRowMarkup);
    std::uint64_t cells = 0;
    // The cell count is multiplied with its own overflow check because rows*cols can overflow even
    // when each count alone passed.
    fits = fits && !__builtin_mul_overflow(spec.rows, spec.cols, &cells) && add_to(markup, cells, kCellMarkup);
    if (spec.cells) {
        for (const CellText& cell : *spec.cells) {
            // Range is still checked on every cell after the size has failed, so an out-of-range
            // cell is reported ahead of the size error.
            if (cell.row >= spec.rows || cell.col >= spec.cols)
                return invalid_input(fmt::format("table cell {},{} is outside {}x{} table", cell.row, cell.col, spec.rows,
                                                 spec.cols));
            // Each text is allowed six bytes per byte of text, the most one escaped character can
            // take.
            fits = fits && add_to(markup, cell.text.size(), kEscapedCharacter);
        }
    }
    if (!fits)
        return invalid_input(fmt::format("a table of {}x{} cells would be larger than 4 GiB of markup", spec.rows, spec.cols));
    return {};
}

void write_table_frame(xml::Writer& writer, std::uint64_t id, const TableSpec& spec) {
    // The first text given for a cell wins.
    std::map<std::pair<std::uint64_t, std::uint64_t>, const std::string*> texts;
    // std::map orders keys by row, then column, the same order the loops below visit cells;
    // emplace ignores a later duplicate, so texts for (1,0), (0,1), (1,0) keep the first (1,0)
    // text.
    if (spec.cells)
        for (const CellText& cell : *spec.cells) texts.emplace(std::pair{cell.row, cell.col}, &cell.text);
    // check_table_spec keeps both counts far below 2^32.
    const std::int64_t width = spec.frame.cx / static_cast<std::int64_t>(spec.cols);
    // Integer division drops the remainder: a frame 1000 EMU wide with 3 columns gets columns of
    // 333, totalling 999.
    const std::int64_t height = spec.frame.cy / static_cast<std::int64_t>(spec.rows);

    write_graphic_frame_start(writer, id, fmt::format("Table {}", id), spec.frame, kTableUri);
    writer.element("a:tbl").open();
    writer.element("a:tblPr").attr("firstRow", "1").attr("bandRow", "1").open();
    writer.element("a:tableStyleId").text(kMediumStyle2Accent1);
    writer.write_end("a:tblPr");
    writer.element("a:tblGrid").open();
    for (std::uint64_t c = 0; c < spec.cols; ++c) write_grid_column(writer, width);
    writer.write_end("a:tblGrid");
    // One iterator walks the sorted map alongside the row-major loop; for a spec that passed
    // check_table_spec each entry matches exactly once. E.g. a 2x2 table with texts at (0,1) and
    // (1,0) writes (0,0) empty, (0,1) and (1,0) with text, and (1,1) empty.
    auto next_text = texts.begin();
    for (std::uint64_t r = 0; r < spec.rows; ++r) {
        writer.element("a:tr").attr("h", height).open();
        for (std::uint64_t c = 0; c < spec.cols; ++c) {
            const std::string* text = nullptr;
            if (next_text != texts.end() && next_text->first == std::pair{r, c}) text = (next_text++)->second;
            write_cell(writer, text);
        }
        writer.write_end("a:tr");
    }
    writer.write_end("a:tbl");
    // Closes the graphic data, graphic and frame elements that write_graphic_frame_start opened,
    // innermost first.
    writer.write_end("a:graphicData");
    writer.write_end("a:graphic");
    writer.write_end("p:graphicFrame");
}

Result<TableAddSummary> add_table_with_cell_texts(const std::string& input, const std::string& output,
                                                  std::uint64_t slide_index, const ShapeTarget& target,
                                                  std::uint64_t rows, std::uint64_t cols, std::uint64_t x_emu,
                                                  std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu,
                                                  const std::vector<CellText>& cell_texts) {
    // spec holds a pointer to cell_texts, which stays valid for the whole edit because it is the
    // caller's argument; the frame is checked only after the counts and cells pass.
    TableSpec spec{rows, cols, {}, &cell_texts};
    VARNEX_TRY(check_table_spec(spec));
    VARNEX_TRY_ASSIGN(spec.frame, checked_frame(x_emu, y_emu, cx_emu, cy_emu));
    struct Added {
        std::string part;
        std::uint64_t table_index;
        std::uint64_t id;
    };
    const auto splice = [&](Package&, PackageEdits& edits, SlideTarget& slide) -> Result<Added> {
        // Counted before the insertion, so the new table's index equals the number of tables
        // already on the slide.
        const std::uint64_t table_index = extract_tables(slide.xml).size();
        VARNEX_TRY_ASSIGN(SlideInsertion inserted,
                          insert_shapes_in_slide(slide.xml, target, 1, [&](xml::Writer& writer, std::uint64_t id) {
                              write_table_frame(writer, id, spec);
                          }));
        // The whole rewritten slide replaces the slide part in the package edits.
        edits.replaced.emplace(slide.part_name, std::move(inserted.xml));
        return Added{slide.part_name, table_index, inserted.first_id};
    };
    VARNEX_TRY_ASSIGN(auto edited, edit_slide_at_index(input, output, slide_index, splice));
    return TableAddSummary{
        .slide = ShapeAddSlide{.path = PathText{output}, .slide_index = slide_index, .slide_part = std::move(edited.value.part)},
        .table_index = edited.value.table_index,
        .shape_id = edited.value.id,
        .rows = rows,
        .cols = cols,
        .facts = edited.facts};
}

Result<TableAddSummary> add_table(const std::string& input, const std::string& output, std::uint64_t slide_index,
                                  const ShapeTarget& target, std::uint64_t rows, std::uint64_t cols,
                                  std::uint64_t x_emu, std::uint64_t y_emu, std::uint64_t cx_emu, std::uint64_t cy_emu) {
    // A static empty list keeps spec.cells non-null and the reference valid for the whole call.
    static const std::vector<CellText> kNone;
    return add_table_with_cell_texts(input, output, slide_index, target, rows, cols, x_emu, y_emu, cx_emu, cy_emu, kNone);
}

}  // namespace varnex
