/*
 * Writes a list of cell values into one named worksheet of an in-memory xlsx package and returns
 * the new package bytes. update_workbook_cells first checks and merges the updates with
 * collect_cell_updates, so bad input fails before the archive is opened. read_worksheet_parts then
 * follows relationships from the package to the workbook, the sheet, its tables, the shared
 * strings and the calculation chain. Table header renames, the worksheet rewrite and the
 * shared-strings rewrite each put replaced text into one PackageEdits, and write_package_to_memory
 * copies every other entry over. A part whose text does not change is left out of the edits.
 */
#include "workbook/workbook_cell_update.hpp"

#include <optional>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "package/package_io.hpp"
#include "package/relationships.hpp"
#include "package/zip_archive.hpp"
#include "workbook/shared_strings.hpp"
#include "workbook/worksheet_rewrite.hpp"
#include "workbook/worksheet_tables.hpp"
#include "xml/xml_helpers.hpp"

namespace varnex {
namespace {

// Rewritten parts take the options of every written entry, the compressor's default level
// included, like the entries of a written deck.
constexpr int kWorksheetCompressionLevel = zip::kDefaultCompressionLevel;

// A part's bytes, read once and viewed as text (it is transformed as bytes, not decoded).
struct PartText {
    std::vector<std::uint8_t> bytes;
    // The view borrows from bytes, so it stays valid only while this PartText lives and its vector
    // is unchanged.
    std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// Absent when the archive has no such entry. An entry that cannot be opened (a declared size
// its data cannot produce, an unknown method) is a zip error here rather than a missing part,
// so that a damaged workbook is reported as such.
Result<std::optional<PartText>> read_part(Package& package, std::string_view name) {
    // A read failure propagates as an error; an absent entry becomes an empty optional.
    VARNEX_TRY_ASSIGN(auto bytes, read_archive_bytes(package, name));
    if (!bytes) return std::optional<PartText>();
    return std::optional<PartText>(PartText{std::move(*bytes)});
}

bool is_internal(const RelationshipSummary& relationship) {
    // A missing TargetMode counts as internal, and so does any value other than exactly
    // "External".
    return !relationship.target_mode || *relationship.target_mode != "External";
}

// The relationship id of the first `sheet` whose name is `sheet_name`.
Result<std::string> sheet_relationship_id(std::string_view workbook_xml, std::string_view sheet_name) {
    xml::Reader reader(workbook_xml);
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (!event.is_start_like() || event.local_name() != "sheet") continue;
        std::optional<std::string> name;
        std::optional<std::string> id;
        // name is matched on the full attribute name and id on the local name, so a prefixed r:id
        // is found. Both are unescaped, and only the first of each is kept.
        for (const auto& attribute : event.attributes()) {
            if (attribute.name == "name" && !name) name = xml::unescape_attribute_value(attribute.raw_value);
            else if (attribute.local_name() == "id" && !id)
                id = xml::unescape_attribute_value(attribute.raw_value);
        }
        // A matching sheet with no id attribute yields an empty id.
        if (name == sheet_name) return id.value_or(std::string());
    }
    return not_found("sheet", sheet_name);
}

// The parts of the worksheet named `sheet_name`, read.
struct WorksheetParts {
    // This is the resolved name of the workbook part, against which its own relationships are read
    // and resolved.
    std::string workbook_name;
    std::optional<RelationshipSummary> calc_chain;  // the workbook's calculation chain, if any
    std::string worksheet_name;
    PartText worksheet;
    std::optional<std::string> strings_name;  // when the workbook has a shared-strings part
    PartText strings;
    std::vector<std::pair<std::string, PartText>> tables;  // part name, content
};

Result<WorksheetParts> read_worksheet_parts(Package& package, std::string_view sheet_name) {
    // Package-level relationships are read with an empty source name; the first internal
    // officeDocument relationship names the workbook.
    VARNEX_TRY_ASSIGN(const auto package_relationships, read_relationships(package, ""));
    std::optional<std::string> workbook_name;
    for (const auto& relationship : package_relationships) {
        if (relationship_type_ends_with(relationship, "/officeDocument") && is_internal(relationship)) {
            workbook_name = resolve_target("", relationship.target);
            break;
        }
    }
    const auto missing_workbook = [] { return invalid_input("workbook part is missing"); };
    if (!workbook_name) return missing_workbook();
    VARNEX_TRY_ASSIGN(const auto workbook, read_part(package, *workbook_name));
    if (!workbook) return missing_workbook();
    VARNEX_TRY_ASSIGN(const std::string sheet_id, sheet_relationship_id(workbook->text(), sheet_name));

    WorksheetParts parts;
    parts.workbook_name = *workbook_name;
    VARNEX_TRY_ASSIGN(const auto workbook_relationships, read_relationships(package, *workbook_name));
    bool sheet_found = false;
    // The first internal relationship with the sheet's id wins, and so do the first shared-strings
    // and the first calculation-chain relationships. Targets resolve against the workbook part's
    // name.
    for (const auto& relationship : workbook_relationships) {
        if (!is_internal(relationship)) continue;
        if (!sheet_found && relationship.id == sheet_id) {
            parts.worksheet_name = resolve_target(*workbook_name, relationship.target);
            sheet_found = true;
        } else if (!parts.strings_name && relationship_type_ends_with(relationship, "/sharedStrings")) {
            parts.strings_name = resolve_target(*workbook_name, relationship.target);
        } else if (!parts.calc_chain && relationship_type_ends_with(relationship, "/calcChain")) {
            parts.calc_chain = relationship;
        }
    }
    if (!sheet_found) return invalid_input(fmt::format("sheet {} relationship is missing", sheet_name));
    VARNEX_TRY_ASSIGN(auto worksheet, read_part(package, parts.worksheet_name));
    if (!worksheet) return invalid_input(fmt::format("sheet part {} is missing", parts.worksheet_name));
    parts.worksheet = std::move(*worksheet);
    // A shared-strings relationship whose part is absent is treated as no shared-strings part, so
    // the rewriter later gets no table.
    if (parts.strings_name) {
        VARNEX_TRY_ASSIGN(auto strings, read_part(package, *parts.strings_name));
        if (strings) parts.strings = std::move(*strings);
        else parts.strings_name.reset();
    }

    VARNEX_TRY_ASSIGN(const auto sheet_relationships, read_relationships(package, parts.worksheet_name));
    // The sheet's table relationships resolve against the worksheet's name, and a table whose part
    // is missing is skipped without error.
    for (const auto& relationship : sheet_relationships) {
        if (!is_internal(relationship) || !relationship_type_ends_with(relationship, "/table")) continue;
        std::string name = resolve_target(parts.worksheet_name, relationship.target);
        VARNEX_TRY_ASSIGN(auto table, read_part(package, name));
        if (table) parts.tables.emplace_back(std::move(name), std::move(*table));
    }
    return parts;
}

// [Content_Types].xml without the Override of `part_name`; every other byte kept.
Result<std::string> without_content_type_override(std::string_view content_types, std::string_view part_name) {
    // PartName values are absolute, hence the leading slash, and they are compared after
    // unescaping.
    const std::string override_name = fmt::format("/{}", part_name);
    xml::Reader reader(content_types);
    xml::Writer writer(content_types.size());
    for (;;) {
        VARNEX_TRY_ASSIGN(const xml::Event event, reader.next());
        if (event.kind == xml::EventKind::Eof) break;
        if (event.is_start_like() && event.local_name() == "Override") {
            std::optional<std::string> name;
            for (const auto& attribute : event.attributes())
                if (attribute.name == "PartName") name = xml::unescape_attribute_value(attribute.raw_value);
            if (name == override_name) {
                // The loop goes on after a match, so every Override naming the part is dropped; a
                // Start form also has its children and end tag skipped.
                if (event.kind == xml::EventKind::Start) VARNEX_TRY(xml::skip_current_element(reader));
                continue;
            }
        }
        writer.write(event);
    }
    return writer.finish();
}

// Drops the calculation chain: it would list a cell whose formula was cleared, which Excel
// repairs; without a chain Excel builds a new one. The part, its relationship and its content
// type go.
Status drop_calculation_chain(Package& package, const WorksheetParts& parts, PackageEdits& edits) {
    // This requires parts.calc_chain to be set. The chain's target resolves against the workbook,
    // like the other workbook relationships.
    const std::string chain = resolve_target(parts.workbook_name, parts.calc_chain->target);
    edits.removed.insert(chain);
    const std::string relationships_name = relationship_part_name(parts.workbook_name);
    VARNEX_TRY_ASSIGN(const auto relationships, read_part(package, relationships_name));
    // Each of the two rewrites happens only when its part exists, while the chain part's removal
    // is recorded either way.
    if (relationships) {
        VARNEX_TRY_ASSIGN(auto removal, remove_relationships_by_id(relationships->text(), {parts.calc_chain->id}));
        edits.replaced[relationships_name] = std::move(removal.xml);
    }
    VARNEX_TRY_ASSIGN(const auto content_types, read_part(package, "[Content_Types].xml"));
    if (content_types) {
        VARNEX_TRY_ASSIGN(edits.replaced["[Content_Types].xml"],
                          without_content_type_override(content_types->text(), chain));
    }
    return {};
}

}  // namespace

// Updates apply in order, and the last one for a cell wins; a clear and a value for the same cell
// exclude each other. Example: setting A1 to "x" and then clearing it leaves A1 only in cleared.
// Only Number values have their text checked here.
Result<CellUpdates> collect_cell_updates(const std::vector<WorkbookCellUpdate>& cells) {
    CellUpdates updates;
    for (const auto& update : cells) {
        const auto cell = parse_cell_reference(update.cell);
        if (!cell) return invalid_input(fmt::format("invalid cell reference: {}", update.cell));
        if (update.value.kind == WorkbookCellValue::Kind::Number && !is_finite_number_text(update.value.text))
            return invalid_input(fmt::format("cell {} value is not a finite number: {}", update.cell, update.value.text));
        if (update.value.kind == WorkbookCellValue::Kind::Empty) {
            updates.values.erase(*cell);
            updates.cleared.insert(*cell);
        } else {
            updates.cleared.erase(*cell);
            updates.values.insert_or_assign(*cell, update.value);
        }
    }
    return updates;
}

Result<std::vector<std::uint8_t>> update_workbook_cells(std::span<const std::uint8_t> xlsx, std::string_view sheet_name,
                                                        const std::vector<WorkbookCellUpdate>& cells) {
    VARNEX_TRY_ASSIGN(CellUpdates updates, collect_cell_updates(cells));
    VARNEX_TRY_ASSIGN(Package package, open_package_from_memory(xlsx));
    VARNEX_TRY_ASSIGN(const WorksheetParts parts, read_worksheet_parts(package, sheet_name));
    PackageEdits edits;

    std::vector<WorksheetTable> tables;
    // parse_worksheet_table may give no table for a part, which then takes no part in the header
    // planning.
    for (const auto& [name, xml] : parts.tables) {
        VARNEX_TRY_ASSIGN(auto table, parse_worksheet_table(name, xml.text()));
        if (table) tables.push_back(std::move(*table));
    }
    VARNEX_TRY_ASSIGN(const TableColumnRenames renames, plan_table_header_updates(tables, updates));
    // Only tables with planned renames are rewritten; the rest are copied as they are.
    for (const auto& [name, xml] : parts.tables) {
        const auto renamed = renames.find(name);
        if (renamed == renames.end()) continue;
        VARNEX_TRY_ASSIGN(edits.replaced[name], rename_table_columns(xml.text(), renamed->second));
    }

    std::optional<SharedStringTable> strings;
    if (parts.strings_name) {
        // Only string values are wanted, so the table keeps only the existing items these updates
        // could reuse. The views point into updates, which outlives the parse.
        std::unordered_set<std::string_view> wanted;
        for (const auto& [cell, value] : updates.values)
            if (value.kind == WorkbookCellValue::Kind::String) wanted.insert(value.text);
        VARNEX_TRY_ASSIGN(strings, SharedStringTable::parse(parts.strings.text(), wanted));
    }
    // Without a shared-strings part, the rewriter gets a null table.
    WorksheetCellRewriter rewriter(updates, strings ? &*strings : nullptr);
    VARNEX_TRY_ASSIGN(std::string worksheet, rewriter.rewrite(parts.worksheet.text()));
    // An update that changes nothing leaves the part to be copied raw.
    if (worksheet != parts.worksheet.text()) edits.replaced[parts.worksheet_name] = std::move(worksheet);
    // The calculation chain is dropped only when the rewrite removed a formula and the workbook
    // has a chain.
    if (rewriter.removed_formula() && parts.calc_chain) VARNEX_TRY(drop_calculation_chain(package, parts, edits));
    // The shared-strings part is rewritten only when an item was appended or the net reference
    // count moved.
    if (strings && strings->changed()) {
        VARNEX_TRY_ASSIGN(edits.replaced[*parts.strings_name], strings->rewrite(parts.strings.text()));
    }
    return write_package_to_memory(package, edits, kWorksheetCompressionLevel);
}

}  // namespace varnex
