/*
 * Reads a table part's range, display name, header flag and column names, then reconciles
 * header-cell updates with those names. plan_table_header_updates edits the CellUpdates in place,
 * turning header values into text, so it must run before the worksheet rewrite reads the updates.
 * The renames it returns, keyed by part name and column index, are then passed to
 * rename_table_columns for each changed table part.
 */
#include "workbook/worksheet_tables.hpp"

#include <fmt/format.h>

#include "xml/xml_events.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

// The value comes back unescaped, so names are compared as their text.
std::optional<std::string> unescaped_attribute(const xml::Event& event, std::string_view name) {
    for (const auto& a : event.attributes())
        if (a.name == name) return xml::unescape_attribute_value(a.raw_value);
    return std::nullopt;
}

// Lowers only ASCII A to Z. Every other byte stays, so "Éa" and "éa" do not collide.
std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

tl::unexpected<VarnexError> empty_header(CellPosition cell) {
    return invalid_input(fmt::format("cell {} is a table header and cannot be empty", cell_reference(cell)));
}

}  // namespace

Result<std::optional<WorksheetTable>> parse_worksheet_table(std::string part_name, std::string_view xml) {
    WorksheetTable table;
    table.part_name = std::move(part_name);
    xml::Reader reader(xml);
    bool has_root = false;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (!event.is_start_like()) continue;
        // The first start-like element is the root. Later elements are only checked for
        // tableColumn, at any depth.
        if (!has_root) {
            has_root = true;
            const auto ref = unescaped_attribute(event, "ref");
            const auto range = ref ? parse_cell_range(*ref) : std::nullopt;
            // A root without a parseable ref makes the table absent rather than an error.
            if (!range) return std::optional<WorksheetTable>();
            table.range = *range;
            table.name = unescaped_attribute(event, "displayName").value_or(unescaped_attribute(event, "name").value_or(""));
            // A missing headerRowCount means one header row; only the exact text "0" turns it off.
            table.has_header_row = unescaped_attribute(event, "headerRowCount").value_or("1") != "0";
        } else if (event.local_name() == "tableColumn") {
            table.column_names.push_back(unescaped_attribute(event, "name").value_or(""));
        }
    }
    if (!has_root) return std::optional<WorksheetTable>();
    return std::optional<WorksheetTable>(std::move(table));
}

std::string table_column_name(std::string_view header_text) {
    std::string name;
    name.reserve(header_text.size());
    for (const char c : header_text) {
        // Example: "Q1\nSales" becomes "Q1_x000a_Sales"; every other character passes unchanged.
        if (c == '\n') name += "_x000a_";
        else if (c == '\r') name += "_x000d_";
        else if (c == '\t') name += "_x0009_";
        else name += c;
    }
    return name;
}

Result<TableColumnRenames> plan_table_header_updates(const std::vector<WorksheetTable>& tables, CellUpdates& updates) {
    TableColumnRenames renames;
    for (const auto& table : tables) {
        // A table without a header row has no cell whose text names a column, so updates in it
        // stay as given.
        if (!table.has_header_row) continue;
        const std::uint32_t header_row = table.range.first.row;
        const auto in_header = [&](CellPosition cell) { return cell.row == header_row && table.range.contains(cell); };
        // Any cleared cell in the top row of the range fails, even one past the listed columns.
        for (const auto& cell : updates.cleared)
            if (in_header(cell)) return empty_header(cell);

        std::vector<std::string> names = table.column_names;
        // A table's header cells are adjacent in the ordered map, starting at the range's first
        // column in the header row, so the walk stops at the first update outside them.
        auto first = updates.values.lower_bound(CellPosition{header_row, table.range.first.column});
        for (auto it = first; it != updates.values.end() && in_header(it->first); ++it) {
            WorkbookCellValue& value = it->second;
            // The check is on the text, so a number with empty text also fails; a number with text
            // becomes a string holding that same text.
            if (value.text.empty()) return empty_header(it->first);
            value.kind = WorkbookCellValue::Kind::String;
            // Example: for range C4:F9, an update at E4 gives index 2, the third tableColumn.
            const std::size_t index = it->first.column - table.range.first.column;
            if (index >= names.size()) continue;  // a column the table does not list
            std::string name = table_column_name(value.text);
            if (name == names[index]) continue;
            names[index] = name;
            renames[table.part_name][index] = std::move(name);
        }
        // Names already in a part are checked only when one of its columns changes.
        if (!renames.contains(table.part_name)) continue;
        std::map<std::string, std::size_t> seen;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Every column is compared, renamed or not, after folding: renaming Cost to "SALES"
            // next to "Sales" fails.
            if (!seen.emplace(folded(names[i]), i).second)
                return invalid_input(fmt::format("table {} would have two columns named {}", table.name, names[i]));
        }
    }
    return renames;
}

Result<std::string> rename_table_columns(std::string_view xml, const std::map<std::size_t, std::string>& names) {
    xml::Reader reader(xml);
    xml::Writer writer(xml.size() + 64);
    // Counts each tableColumn in document order, the same order parse_worksheet_table used to fill
    // column_names, so the keys of names select columns by that position.
    std::size_t index = 0;
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (event.is_start_like() && event.local_name() == "tableColumn") {
            if (const auto name = names.find(index++); name != names.end()) {
                // Only the name attribute is replaced; the element's other attributes stay.
                writer.write_tag(xml::rewrite_event_attributes(event, {{"name", name->second}}));
                continue;
            }
        }
        writer.write(event);
    }
    return writer.finish();
}

}  // namespace varnex
