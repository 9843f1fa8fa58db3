/*
 * Checks how table parts constrain writes to their header row. parse_worksheet_table reads a
 * table's name, range, header flag and decoded column names. plan_table_header_updates turns
 * header-cell updates into column renames keyed by table part path and makes those updates text.
 * rename_table_columns then rewrites the matching name attributes. The Sales table spans B2:D5, so
 * its header is row 2, with columns B, C and D at indexes 0, 1 and 2.
 */
#include <gtest/gtest.h>

#include "workbook/workbook_cell_update.hpp"
#include "workbook/worksheet_tables.hpp"

namespace varnex {
namespace {

constexpr std::string_view kTable =
    "<table xmlns=\"m\" id=\"1\" name=\"Table1\" displayName=\"Sales\" ref=\"B2:D5\" totalsRowShown=\"0\">"
    "<autoFilter ref=\"B2:D5\"/><tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Region\"/>"
    "<tableColumn id=\"2\" name=\"Q1 &amp; Q2\" dataDxfId=\"3\"/><tableColumn id=\"3\" name=\"Q3\"/></tableColumns>"
    "<tableStyleInfo name=\"TableStyleMedium9\"/></table>";

// Parsing returns a result wrapping an optional table, hence the double dereference; this fixture
// always parses.
WorksheetTable sales() { return **parse_worksheet_table("xl/tables/table1.xml", kTable); }

// The result is unwrapped without a check, so every test passes only valid cell references.
CellUpdates updates(std::vector<WorkbookCellUpdate> cells) { return *collect_cell_updates(cells); }

TEST(WorksheetTables, ReadsRangeHeaderRowAndColumnNames) {
    const WorksheetTable table = sales();
    EXPECT_EQ(table.name, "Sales");
    // ref B2:D5 becomes rows 2 to 5 and columns 2 to 4.
    EXPECT_EQ(table.range, (CellRange{{2, 2}, {5, 4}}));
    EXPECT_TRUE(table.has_header_row);
    EXPECT_EQ(table.column_names, (std::vector<std::string>{"Region", "Q1 & Q2", "Q3"}));
    // headerRowCount of 0 clears the header flag, and a ref that is not a range gives no table
    // rather than an error.
    EXPECT_FALSE(parse_worksheet_table("t", "<table headerRowCount=\"0\" ref=\"A1:B2\"/>")->value().has_header_row);
    EXPECT_FALSE(parse_worksheet_table("t", "<table ref=\"nowhere\"/>")->has_value());
}

TEST(WorksheetTables, HeaderCellsRenameTheirColumnsAsText) {
    // C2 and D2 rename columns 1 and 2. B2 repeats the current name Region, so it yields no
    // rename. C3 is below the header and E2 is right of the table, so neither renames anything.
    CellUpdates cells = updates({{"C2", {WorkbookCellValue::Kind::Number, "2021"}},
                                 {"D2", {WorkbookCellValue::Kind::String, "Q3\nnet"}},
                                 {"B2", {WorkbookCellValue::Kind::String, "Region"}},
                                 {"C3", {WorkbookCellValue::Kind::Number, "7"}},
                                 {"E2", {WorkbookCellValue::Kind::Number, "8"}}});
    const auto renames = plan_table_header_updates({sales()}, cells);
    ASSERT_TRUE(renames) << renames.error().display();
    // The newline in D2's text appears as _x000a_ in the planned column name.
    const std::map<std::size_t, std::string> expected{{1, "2021"}, {2, "Q3_x000a_net"}};
    EXPECT_EQ(*renames, (TableColumnRenames{{"xl/tables/table1.xml", expected}}));
    // Header cells hold text; cells outside the header row keep their kind.
    EXPECT_EQ(cells.values.at({2, 3}).kind, WorkbookCellValue::Kind::String);
    EXPECT_EQ(cells.values.at({3, 3}).kind, WorkbookCellValue::Kind::Number);
    EXPECT_EQ(cells.values.at({2, 5}).kind, WorkbookCellValue::Kind::Number);

    // Only the name attributes of the renamed tableColumn elements change; dataDxfId and all other
    // markup keep their bytes.
    EXPECT_EQ(*rename_table_columns(kTable, expected),
              "<table xmlns=\"m\" id=\"1\" name=\"Table1\" displayName=\"Sales\" ref=\"B2:D5\" totalsRowShown=\"0\">"
              "<autoFilter ref=\"B2:D5\"/><tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Region\"/>"
              "<tableColumn id=\"2\" name=\"2021\" dataDxfId=\"3\"/><tableColumn id=\"3\" name=\"Q3_x000a_net\"/>"
              "</tableColumns><tableStyleInfo name=\"TableStyleMedium9\"/></table>");
}

TEST(WorksheetTables, HeadersStayNamedAndDistinct) {
    // An empty or cleared header is refused. A name equal to another column's name ignoring case
    // is refused, since REGION clashes with Region. Swapping two names in one batch passes,
    // because the final names are still distinct.
    const std::pair<std::vector<WorkbookCellUpdate>, std::string> cases[] = {
        {{{"C2", {WorkbookCellValue::Kind::Empty, ""}}}, "invalid input: cell C2 is a table header and cannot be empty"},
        {{{"D2", {WorkbookCellValue::Kind::String, ""}}}, "invalid input: cell D2 is a table header and cannot be empty"},
        {{{"D2", {WorkbookCellValue::Kind::String, "REGION"}}}, "invalid input: table Sales would have two columns named REGION"},
        {{{"B2", {WorkbookCellValue::Kind::String, "Q3"}}, {"D2", {WorkbookCellValue::Kind::String, "Region"}}}, ""},
    };
    for (const auto& [cells, message] : cases) {
        CellUpdates planned = updates(cells);
        const auto renames = plan_table_header_updates({sales()}, planned);
        EXPECT_EQ(renames ? "" : renames.error().display(), message);
    }
    // Without a header row, row 2 is ordinary data, so clearing B2 plans no rename.
    CellUpdates headless = updates({{"B2", {WorkbookCellValue::Kind::Empty, ""}}});
    WorksheetTable table = sales();
    table.has_header_row = false;
    EXPECT_TRUE(plan_table_header_updates({table}, headless)->empty());
}

}  // namespace
}  // namespace varnex
