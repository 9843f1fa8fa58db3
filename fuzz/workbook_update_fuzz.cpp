// The workbook cell update on arbitrary input. The first byte picks what the rest is, the second
// (where used) which updates are applied:
//   0: cells_json text, read as the call frame reads it and collected into cell updates;
//   1: a worksheet, rewritten with the updates, with and without a shared-strings table;
//   2: a shared-strings part and a table part, each read and rewritten;
//   3: a whole package, updated in memory.
// Checks: no crash, hang or runaway; no update gives the worksheet back byte for byte; and what
// a rewrite writes from input the reader reads to the end is again read to the end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "json_arguments.hpp"
#include "workbook/shared_strings.hpp"
#include "workbook/workbook_cell_update.hpp"
#include "workbook/worksheet_rewrite.hpp"
#include "workbook/worksheet_tables.hpp"
#include "xml/xml_events.hpp"

using namespace varnex;

namespace {

bool reads_to_the_end(std::string_view xml) {
    xml::Reader reader(xml);
    for (;;) {
        const auto event = reader.next();
        if (!event) return false;
        if (event->kind == xml::EventKind::Eof) return reader.depth() == 0;
    }
}

// One of eight update lists: values before, inside and after a small sheet, strings, clears.
std::vector<WorkbookCellUpdate> updates_for(std::uint8_t choice) {
    using Kind = WorkbookCellValue::Kind;
    const WorkbookCellUpdate all[] = {
        {"A1", {Kind::Number, "1.5"}}, {"B2", {Kind::String, "x & <y>"}}, {"C2", {Kind::Empty, ""}},
        {"$A$3", {Kind::String, " a "}}, {"D1", {Kind::Number, "-2e3"}}, {"B9", {Kind::String, "new"}},
        {"A2", {Kind::Empty, ""}},      {"XFD1048576", {Kind::Number, "0"}},
    };
    std::vector<WorkbookCellUpdate> chosen;
    for (std::size_t i = 0; i < 8; ++i)
        if (choice & (1u << i)) chosen.push_back(all[i]);
    return chosen;
}

constexpr std::string_view kStrings = "<sst count=\"2\" uniqueCount=\"2\"><si><t>a</t></si><si><t>new</t></si></sst>";

void rewrite_worksheet(std::string_view xml, std::uint8_t choice) {
    const bool input_reads = reads_to_the_end(xml);
    const auto updates = collect_cell_updates(updates_for(choice));
    FUZZ_CHECK(updates.has_value());
    for (const bool shared : {false, true}) {
        auto strings = SharedStringTable::parse(kStrings, {"a", "new", "x & <y>", " a "});
        FUZZ_CHECK(strings.has_value());
        WorksheetCellRewriter rewriter(*updates, shared ? &*strings : nullptr);
        const auto out = rewriter.rewrite(xml);
        if (!out) continue;
        if (choice == 0) FUZZ_CHECK(*out == xml);
        if (input_reads) FUZZ_CHECK(reads_to_the_end(*out));
        if (shared && strings->changed()) FUZZ_CHECK(reads_to_the_end(*strings->rewrite(kStrings)));
    }
}

void rewrite_strings_and_table(std::string_view xml, std::uint8_t choice) {
    const bool input_reads = reads_to_the_end(xml);
    if (auto strings = SharedStringTable::parse(xml, {"a", "x", ""})) {
        (void)strings->index_for("x");
        (void)strings->index_for("fresh");
        for (std::uint8_t i = 0; i < (choice & 3); ++i) strings->release_reference();
        strings->add_reference();
        const auto out = strings->rewrite(xml);
        if (out && input_reads) FUZZ_CHECK(reads_to_the_end(*out));
    }
    const auto table = parse_worksheet_table("t.xml", xml);
    if (!table || !*table) return;
    auto updates = collect_cell_updates(updates_for(choice));
    (void)plan_table_header_updates({**table}, *updates);
    const auto out = rename_table_columns(xml, {{0, "n\ne"}, {choice & 7u, "m"}});
    if (out && input_reads) FUZZ_CHECK(reads_to_the_end(*out));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t choice = data[1];
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    switch (data[0] & 3) {
        case 0: {
            std::vector<WorkbookCellUpdate> cells;
            if (py::parse_json_argument(rest, cells)) (void)collect_cell_updates(cells);
            break;
        }
        case 1: rewrite_worksheet(rest, choice); break;
        case 2: rewrite_strings_and_table(rest, choice); break;
        case 3:
            (void)update_workbook_cells(std::span<const std::uint8_t>(data + 2, size - 2), "Data", updates_for(choice));
            break;
    }
    return 0;
}
