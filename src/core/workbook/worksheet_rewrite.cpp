/*
 * Merges ordered cell updates into a worksheet's XML in one forward pass. rewrite copies events up
 * to sheetData and widens dimension. write_sheet_data then walks the rows and write_row walks a
 * row's cells, while new rows and cells are emitted from the pending_ iterator as the stream
 * passes their position. pending_, last_row_, formula_ranges_ and removed_formula_ are shared by
 * these methods and reset by each rewrite call, and the merge needs rows and cells in ascending
 * order. Every f element met in sheetData is noted, so that later writes into array and data-table
 * ranges can be refused.
 */
#include "workbook/worksheet_rewrite.hpp"

#include <algorithm>
#include <limits>

#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

// Passed as the stop row or column, so that the write loops consume every pending cell left,
// either of the whole sheet or of one row.
constexpr std::uint32_t kPastEveryColumn = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kPastEveryRow = std::numeric_limits<std::uint32_t>::max();

tl::unexpected<VarnexError> formula_in_the_way() { return invalid_input("worksheet cell to update holds a formula"); }

// Returns the raw, still escaped value of the first attribute with exactly this name.
std::optional<std::string_view> attribute(const xml::Event& event, std::string_view name) {
    for (const auto& a : event.attributes())
        if (a.name == name) return a.raw_value;
    return std::nullopt;
}

// A Start event raises the reader's depth and an Empty one does not. With the parent's content at
// depth 4, a child <v> start reads 5 and an empty <f/> reads 4, so both are direct children; a
// grandchild start at 6 is not.
bool is_direct_child(const xml::Event& event, std::size_t depth_after, std::size_t parent_depth) {
    return depth_after == parent_depth + (event.kind == xml::EventKind::Start ? 1 : 0);
}

// "min:max" covering the old spans ("1:3" or "1:3 5:7") and the new columns; absent when the
// old value is not such a list.
std::optional<std::string> widened_spans(std::string_view spans, std::uint32_t first, std::uint32_t last) {
    // Example: spans "1:3 5:7" with new columns 9 to 10 gives low 1 and high 10, so "1:10". Runs
    // of spaces yield empty pieces, which are skipped. A piece without a colon, or with a bound
    // that is not decimal, makes the whole result absent, and the spans attribute is then left
    // untouched.
    std::uint64_t low = first;
    std::uint64_t high = last;
    bool any = false;
    while (!spans.empty()) {
        const auto space = spans.find(' ');
        const std::string_view span = spans.substr(0, space);
        spans = space == std::string_view::npos ? std::string_view() : spans.substr(space + 1);
        if (span.empty()) continue;
        const auto colon = span.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const auto from = xml::parse_u64_decimal(span.substr(0, colon));
        const auto to = xml::parse_u64_decimal(span.substr(colon + 1));
        if (!from || !to) return std::nullopt;
        low = std::min(low, *from);
        high = std::max(high, *to);
        any = true;
    }
    // An empty or all-space value has no span to widen, so the caller keeps the attribute as it
    // is.
    if (!any) return std::nullopt;
    return std::to_string(low) + ":" + std::to_string(high);
}

}  // namespace

// What the content of an existing cell that gets a new value tells about it.
struct WorksheetCellRewriter::ExistingCell {
    // Set only for an f that is a direct child of the c element; a nested f is still noted for
    // ranges but does not mark the cell.
    bool has_formula = false;
    bool anchors_formula = false;  // master of a shared formula, or of an array or data table
    bool has_value = false;        // a `v`: with t="s", a reference to a shared string
};

WorksheetCellRewriter::WorksheetCellRewriter(const CellUpdates& updates, SharedStringTable* strings)
    : updates_(updates), strings_(strings) {}

Result<std::string> WorksheetCellRewriter::rewrite(std::string_view xml) {
    // Reserves the old size plus room for each written cell. The fresh writer and the fields reset
    // below let each call start over.
    out_ = xml::Writer(xml.size() + 96 * updates_.values.size() + 64);
    // pending_ walks the values in map order, and every write loop advances it, so each value is
    // written once: at the first point where the stream passes its row and column.
    pending_ = updates_.values.begin();
    formula_ranges_.clear();
    last_row_ = 0;
    removed_formula_ = false;
    xml::Reader reader(xml);
    bool sheet_data_seen = false;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        // Only elements before sheetData are inspected, so a dimension that comes after it is
        // copied unchanged.
        if (!sheet_data_seen && event.is_start_like()) {
            if (event.local_name() == "dimension") {
                if (const auto widened = dimension_start(event)) out_.write_tag(*widened);
                else out_.write(event);
                continue;
            }
            if (event.local_name() == "sheetData") {
                sheet_data_seen = true;
                VARNEX_TRY(write_start(event));
                // An empty <sheetData/> has no content to read, because write_start has already
                // written the new rows inside it.
                if (event.kind == xml::EventKind::Start) VARNEX_TRY(write_sheet_data(reader, reader.depth()));
                continue;
            }
        }
        out_.write(event);
    }
    if (!sheet_data_seen) return invalid_input("worksheet has no sheetData");
    return out_.finish();
}

// Only written cells widen the range. Cleared cells take no part, so clearing never narrows it,
// and an unchanged range keeps the original bytes.
std::optional<xml::OwnedTag> WorksheetCellRewriter::dimension_start(const xml::Event& dimension) const {
    const auto ref = attribute(dimension, "ref");
    const auto old_range = ref ? parse_cell_range(*ref) : std::nullopt;
    if (!old_range) return std::nullopt;
    CellRange range = *old_range;
    for (const auto& [cell, value] : updates_.values) range = range.spanning(cell);
    if (range == *old_range) return std::nullopt;
    const std::string text = cell_range_text(range);
    return xml::rewrite_event_attributes(dimension, {{"ref", text}});
}

Status WorksheetCellRewriter::write_start(const xml::Event& sheet_data) {
    // Every row, c, v and is element written later takes this prefix, so new elements match the
    // sheet's own markup.
    prefix_ = xml::element_prefix(sheet_data.name);
    // A start tag is copied now and its rows come from write_sheet_data. An empty tag with nothing
    // to add stays empty.
    if (sheet_data.kind == xml::EventKind::Start || pending_ == updates_.values.end()) {
        out_.write(sheet_data);
        return {};
    }
    // An empty <sheetData/> opens for the new rows.
    xml::OwnedTag open = xml::rewrite_event_attributes(sheet_data, {});
    open.empty = false;
    out_.write_tag(open);
    VARNEX_TRY(write_rows_before(kPastEveryRow));
    out_.write_end(sheet_data.name);
    return {};
}

Status WorksheetCellRewriter::write_sheet_data(xml::Reader& reader, std::size_t depth) {
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) return end_of_xml_while("rewriting worksheet cells");
        // The first End event below sheetData's content depth is sheetData's end tag. Pending
        // cells in rows past the last existing row are appended just before it.
        if (event.kind == xml::EventKind::End && reader.depth() < depth) {
            VARNEX_TRY(write_rows_before(kPastEveryRow));
            out_.write(event);
            return {};
        }
        // Only direct row children go through write_row. Any other event is copied, after its
        // formula is noted if it is an f.
        if (event.is_start_like() && event.local_name() == "row" && is_direct_child(event, reader.depth(), depth)) {
            VARNEX_TRY(write_row(reader, event));
            continue;
        }
        if (event.is_start_like() && event.local_name() == "f") note_formula(event);
        out_.write(event);
    }
}

Status WorksheetCellRewriter::write_row(xml::Reader& reader, const xml::Event& row) {
    const auto r = attribute(row, "r");
    const auto index = r ? xml::parse_u64_decimal(*r) : std::nullopt;
    // Each row must carry an r within 1 to kMaxWorksheetRow, because new rows are merged in by
    // comparing this index.
    if (!index || *index == 0 || *index > kMaxWorksheetRow) return invalid_input("worksheet row has no index");
    const auto row_index = static_cast<std::uint32_t>(*index);
    // Row indexes must strictly ascend; a repeated or falling index would let write_rows_before
    // emit a row the stream has already passed.
    if (row_index <= last_row_) return invalid_input("worksheet rows are not in ascending order");
    last_row_ = row_index;
    VARNEX_TRY(write_rows_before(row_index));

    const auto end = updates_.values.end();
    const bool gains_cells = pending_ != end && pending_->first.row == row_index;
    const auto cleared = updates_.cleared.lower_bound(CellPosition{row_index, 0});
    // Cleared cells are looked up from column 0 of this row. has_work decides whether existing
    // cells are parsed at all, so a row with nothing to do is copied event by event.
    const bool has_work = gains_cells || (cleared != updates_.cleared.end() && cleared->row == row_index);

    if (gains_cells) {
        // Rewriting with no changes turns the event into an owned tag, whose empty flag can be
        // cleared below.
        xml::OwnedTag start = xml::rewrite_event_attributes(row, {});
        if (const auto spans = attribute(row, "spans")) {
            auto last = pending_;
            // last ends at the row's rightmost pending cell; because the map is ordered, pending_
            // is the leftmost.
            for (auto next = pending_; next != end && next->first.row == row_index; ++next) last = next;
            if (auto widened = widened_spans(*spans, pending_->first.column, last->first.column))
                start = xml::rewrite_event_attributes(row, {{"spans", *widened}});
        }
        start.empty = false;
        out_.write_tag(start);
        if (row.kind == xml::EventKind::Empty) {  // an empty <row/> opens for its new cells
            VARNEX_TRY(write_cells_in_row(row_index, kPastEveryColumn));
            out_.write_end(row.name);
            return {};
        }
    } else {
        // Without new cells, an empty <row/> holds nothing to clear, so it is copied and done.
        out_.write(row);
        if (row.kind == xml::EventKind::Empty) return {};
    }

    // The row's content depth; a direct child c or extLst is recognised against it.
    const std::size_t depth = reader.depth();
    // Raised by each existing cell, which must lie strictly right of the one before.
    std::uint32_t last_column = 0;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) return end_of_xml_while("rewriting worksheet cells");
        if (event.kind == xml::EventKind::End && reader.depth() < depth) {
            // Pending cells right of every existing cell are appended just before the row's end
            // tag.
            VARNEX_TRY(write_cells_in_row(row_index, kPastEveryColumn));
            out_.write(event);
            return {};
        }
        if (has_work && event.is_start_like() && is_direct_child(event, reader.depth(), depth)) {
            if (event.local_name() == "c") {
                VARNEX_TRY(write_existing_cell(reader, event, row_index, last_column));
                continue;
            }
            // New cells go before the row's extension list.
            if (event.local_name() == "extLst") VARNEX_TRY(write_cells_in_row(row_index, kPastEveryColumn));
        }
        // Reached for every event of a row without work, so formulas in rows that are only copied
        // still record their ranges.
        if (event.is_start_like() && event.local_name() == "f") note_formula(event);
        out_.write(event);
    }
}

// Each pass opens one new row with only r (no spans and no style) and consumes all of that row's
// pending cells, so the next pass sees the next row.
Status WorksheetCellRewriter::write_rows_before(std::uint32_t row) {
    const std::string row_name = prefix_ + "row";
    while (pending_ != updates_.values.end() && pending_->first.row < row) {
        const std::uint32_t index = pending_->first.row;
        out_.element(row_name).attr("r", index).open();
        VARNEX_TRY(write_cells_in_row(index, kPastEveryColumn));
        out_.write_end(row_name);
    }
    return {};
}

Status WorksheetCellRewriter::write_cells_in_row(std::uint32_t row, std::uint32_t before_column) {
    // Stops at the first pending cell that belongs to another row or lies at or right of
    // before_column, leaving it for the existing cell or a later row.
    while (pending_ != updates_.values.end() && pending_->first.row == row && pending_->first.column < before_column) {
        const CellPosition cell = pending_->first;
        // A new cell inside a recorded array or data-table range fails the whole rewrite.
        VARNEX_TRY(refuse_in_formula_range(cell));
        const xml::OwnedTag start{prefix_ + "c", {{"r", cell_reference(cell)}}, false};
        write_cell(start, pending_->second);
        ++pending_;
    }
    return {};
}

Status WorksheetCellRewriter::write_existing_cell(xml::Reader& reader, const xml::Event& cell, std::uint32_t row,
                                                  std::uint32_t& last_column) {
    const auto r = attribute(cell, "r");
    if (!r) return invalid_input("worksheet cell has no reference");
    const auto position = parse_cell_reference(*r);
    if (!position) return invalid_input("worksheet cell has no reference");
    if (position->row != row) return invalid_input("worksheet cell reference is outside its row");
    if (position->column <= last_column) return invalid_input("worksheet cells are not in ascending order");
    last_column = position->column;
    // Pending cells left of this one are new cells, and they must come before it to keep column
    // order.
    VARNEX_TRY(write_cells_in_row(row, position->column));

    const bool has_value = pending_ != updates_.values.end() && pending_->first == *position;
    // A value for the cell takes precedence over clearing it.
    const bool cleared = !has_value && updates_.cleared.contains(*position);
    if (!has_value && !cleared) {
        out_.write(cell);
        // Untouched cells are copied byte for byte, and their formulas are still noted so that
        // later writes are checked against their ranges.
        if (cell.kind == xml::EventKind::Start) VARNEX_TRY(pass_cell_content(reader, reader.depth(), true, nullptr));
        return {};
    }

    ExistingCell content;
    // The old content is read but not copied, and the new content replaces it. An empty <c/> has
    // no content, so every flag stays false.
    if (cell.kind == xml::EventKind::Start) VARNEX_TRY(pass_cell_content(reader, reader.depth(), false, &content));
    // A new value is refused over any formula. Clearing is refused only over a master (shared with
    // ref, array or data table), so clearing a plain formula cell, or a cell that only uses a
    // shared formula, succeeds and sets removed_formula_.
    if (has_value ? content.has_formula : content.anchors_formula) return formula_in_the_way();
    // Catches cells inside an earlier array or data-table range even when they carry no f of their
    // own.
    VARNEX_TRY(refuse_in_formula_range(*position));
    removed_formula_ = removed_formula_ || content.has_formula;

    // Only a cell with t="s" and a v referred to a shared string, so only then is the table told
    // that one reference is gone.
    if (strings_ != nullptr && content.has_value && attribute(cell, "t") == std::optional<std::string_view>("s"))
        strings_->release_reference();
    // Dropping t, vm and cm keeps a stale type or metadata index from applying to the new value;
    // r, s and every other attribute stay.
    const xml::OwnedTag start =
        xml::rewrite_event_optional_attributes(cell, {{"t", std::nullopt}, {"vm", std::nullopt}, {"cm", std::nullopt}});
    // Clearing writes an empty c that keeps the remaining attributes.
    static const WorkbookCellValue kEmpty{};
    write_cell(start, has_value ? pending_->second : kEmpty);
    if (has_value) ++pending_;
    return {};
}

Status WorksheetCellRewriter::pass_cell_content(xml::Reader& reader, std::size_t depth, bool copy,
                                                ExistingCell* content) {
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) return end_of_xml_while("rewriting worksheet cells");
        // When copying, the end tag is written too, before the return below; when not copying, the
        // caller writes its own end.
        if (copy) out_.write(event);
        if (event.kind == xml::EventKind::End && reader.depth() < depth) return {};
        if (!event.is_start_like()) continue;
        if (content != nullptr && event.local_name() == "v" && is_direct_child(event, reader.depth(), depth))
            content->has_value = true;
        if (event.local_name() != "f") continue;
        // Every f is noted, even a nested one or one in a copied cell, but only a direct child
        // marks the cell as holding a formula.
        const bool anchors = note_formula(event);
        if (content != nullptr && is_direct_child(event, reader.depth(), depth)) {
            content->has_formula = true;
            content->anchors_formula = content->anchors_formula || anchors;
        }
    }
}

bool WorksheetCellRewriter::note_formula(const xml::Event& formula) {
    const auto type = attribute(formula, "t");
    const auto ref = attribute(formula, "ref");
    // A shared formula that has a ref is the master. Cells that only use it carry si without ref
    // and return false. Shared ranges are not kept, so cells in them may be written unless they
    // hold an f.
    if (type == std::optional<std::string_view>("shared")) return ref.has_value();
    if (type != std::optional<std::string_view>("array") && type != std::optional<std::string_view>("dataTable"))
        return false;
    // The cells of the range hold the formula's results: none of them may be written.
    if (const auto range = ref ? parse_cell_range(*ref) : std::nullopt) formula_ranges_.push_back(*range);
    return true;
}

Status WorksheetCellRewriter::refuse_in_formula_range(CellPosition cell) const {
    // A linear scan over the ranges seen so far; a range whose formula comes later in the stream
    // is not consulted.
    for (const auto& range : formula_ranges_)
        if (range.contains(cell)) return formula_in_the_way();
    return {};
}

void WorksheetCellRewriter::write_cell(const xml::OwnedTag& start, const WorkbookCellValue& value) {
    xml::OwnedTag tag = start;
    // An Empty value becomes <c .../> with no content; numbers and strings get a v or an is child.
    tag.empty = value.kind == WorkbookCellValue::Kind::Empty;
    const bool shared = value.kind == WorkbookCellValue::Kind::String && strings_ != nullptr;
    // Existing cells have lost their t, so the one added here is the only type attribute; numbers
    // carry none.
    if (value.kind == WorkbookCellValue::Kind::String) tag.attributes.emplace_back("t", shared ? "s" : "inlineStr");
    out_.write_tag(tag);
    if (tag.empty) return;
    const std::string v = prefix_ + "v";
    switch (value.kind) {
        case WorkbookCellValue::Kind::Number: out_.element(v).text(value.text); break;
        case WorkbookCellValue::Kind::String:
            if (shared) {
                // index_for gives the string's index, and add_reference then counts this use,
                // pairing with release_reference for overwritten shared cells.
                out_.element(v).text(std::to_string(strings_->index_for(value.text)));
                strings_->add_reference();
            } else {
                const std::string is = prefix_ + "is";
                out_.element(is).open();
                write_cell_text_element(out_, prefix_, value.text);
                out_.write_end(is);
            }
            break;
        case WorkbookCellValue::Kind::Empty: break;
    }
    out_.write_end(tag.name);
}

}  // namespace varnex
