/*
 * Drives WorksheetCellRewriter over small worksheet parts. Updates are first gathered by
 * collect_cell_updates; the rewriter then streams the sheet XML, edits or inserts c elements in
 * row and column order, and reports refusals as errors. The cases fix what must survive byte for
 * byte: styles, unrelated attributes, untouched markup and namespace prefixes. They also fix how
 * the dimension and row spans grow, when formulas block a write, and how string values go either
 * inline or through a SharedStringTable whose reference counts the rewriter adjusts.
 */
#include <gtest/gtest.h>

#include "workbook/shared_strings.hpp"
#include "workbook/workbook_cell_update.hpp"
#include "workbook/worksheet_rewrite.hpp"

namespace varnex {
namespace {

// Each helper builds one update. A Number's text is written verbatim as the v content, so 3.50 and
// -1e3 keep their spelling; Empty clears the cell.
WorkbookCellUpdate number(const char* cell, const char* text) { return {cell, {WorkbookCellValue::Kind::Number, text}}; }
WorkbookCellUpdate string(const char* cell, const char* text) { return {cell, {WorkbookCellValue::Kind::String, text}}; }
WorkbookCellUpdate clear(const char* cell) { return {cell, {WorkbookCellValue::Kind::Empty, ""}}; }

// The dimension A1:C2 and a trailing pageMargins frame the sheet data, so tests can cut out the
// sheetData section by searching for those markers.
std::string sheet(std::string_view sheet_data) {
    return "<worksheet xmlns=\"main\"><dimension ref=\"A1:C2\"/>" + std::string(sheet_data) + "<pageMargins/></worksheet>";
}

// The rewritten worksheet with inline strings, or the error's display line.
std::string rewritten(const std::string& xml, const std::vector<WorkbookCellUpdate>& cells,
                      SharedStringTable* strings = nullptr) {
    // Both collection and rewrite errors come back as display text, so one string comparison
    // covers either outcome. With no table passed, strings are written inline.
    auto updates = collect_cell_updates(cells);
    if (!updates) return updates.error().display();
    WorksheetCellRewriter rewriter(*updates, strings);
    auto result = rewriter.rewrite(xml);
    return result ? *result : result.error().display();
}

TEST(WorksheetRewrite, WritesValuesIntoExistingAndNewCellsInGridOrder) {
    // B1 carries s, t, cm and vm to show which attributes survive a new value, and C3 holds a
    // formula. Row 2 is absent, so new rows must be slotted between rows 1 and 3.
    const std::string xml = sheet(
        "<sheetData><row r=\"1\" spans=\"2:3\" ht=\"20\"><c r=\"B1\" s=\"4\" t=\"s\" cm=\"1\" vm=\"2\"><v>0</v></c>"
        "<c r=\"C1\"><v>7</v></c></row><row r=\"3\"><c r=\"C3\" s=\"1\"><f>A1</f><v>2</v></c></row></sheetData>");
    // In the first case t is dropped because v now holds a number rather than a shared string
    // index. In the third, spans 2:3 widens to 2:5 for E1, and new rows 2, 5 and 9 are placed by
    // row number whatever the update order. In the fourth, clearing the absent D7 adds no row.
    const struct {
        const char* name;
        std::vector<WorkbookCellUpdate> cells;
        std::string sheet_data;
    } cases[] = {
        {"number into a string cell keeps its style and drops t, cm and vm",
         {number("B1", "3.50")},
         "<sheetData><row r=\"1\" spans=\"2:3\" ht=\"20\"><c r=\"B1\" s=\"4\"><v>3.50</v></c>"
         "<c r=\"C1\"><v>7</v></c></row><row r=\"3\"><c r=\"C3\" s=\"1\"><f>A1</f><v>2</v></c></row></sheetData>"},
        {"a new cell before the first of its row, spans widened",
         {string("A1", "x<y")},
         "<sheetData><row r=\"1\" spans=\"1:3\" ht=\"20\"><c r=\"A1\" t=\"inlineStr\"><is><t>x&lt;y</t></is></c>"
         "<c r=\"B1\" s=\"4\" t=\"s\" cm=\"1\" vm=\"2\"><v>0</v></c><c r=\"C1\"><v>7</v></c></row>"
         "<row r=\"3\"><c r=\"C3\" s=\"1\"><f>A1</f><v>2</v></c></row></sheetData>"},
        {"new rows before, between and after the existing ones, in row order",
         {number("A9", "9"), number("B2", "2"), number("E1", "5"), number("A5", "-1e3")},
         "<sheetData><row r=\"1\" spans=\"2:5\" ht=\"20\"><c r=\"B1\" s=\"4\" t=\"s\" cm=\"1\" vm=\"2\"><v>0</v></c>"
         "<c r=\"C1\"><v>7</v></c><c r=\"E1\"><v>5</v></c></row><row r=\"2\"><c r=\"B2\"><v>2</v></c></row>"
         "<row r=\"3\"><c r=\"C3\" s=\"1\"><f>A1</f><v>2</v></c></row><row r=\"5\"><c r=\"A5\"><v>-1e3</v></c></row>"
         "<row r=\"9\"><c r=\"A9\"><v>9</v></c></row></sheetData>"},
        {"clearing keeps the style and may drop a plain formula; clearing a missing cell creates nothing",
         {clear("C3"), clear("D7"), clear("C1")},
         "<sheetData><row r=\"1\" spans=\"2:3\" ht=\"20\"><c r=\"B1\" s=\"4\" t=\"s\" cm=\"1\" vm=\"2\"><v>0</v></c>"
         "<c r=\"C1\"/></row><row r=\"3\"><c r=\"C3\" s=\"1\"/></row></sheetData>"},
        {"the last update of a cell wins",
         {string("C1", "first"), clear("C1"), number("D1", "1"), string("D1", "last")},
         "<sheetData><row r=\"1\" spans=\"2:4\" ht=\"20\"><c r=\"B1\" s=\"4\" t=\"s\" cm=\"1\" vm=\"2\"><v>0</v></c>"
         "<c r=\"C1\"/><c r=\"D1\" t=\"inlineStr\"><is><t>last</t></is></c></row>"
         "<row r=\"3\"><c r=\"C3\" s=\"1\"><f>A1</f><v>2</v></c></row></sheetData>"},
    };
    // Only the text from sheetData up to pageMargins is compared, so changes to the dimension do
    // not affect these cases.
    for (const auto& c : cases) {
        const std::string out = rewritten(xml, c.cells);
        const auto start = out.find("<sheetData");
        ASSERT_NE(start, std::string::npos) << c.name << ": " << out;
        EXPECT_EQ(out.substr(start, out.find("<pageMargins") - start), c.sheet_data) << c.name;
    }
}

TEST(WorksheetRewrite, DimensionSpansTheOldRangeAndEveryWrittenCell) {
    // Cuts out the dimension element up to and including its self-closing end.
    const auto dimension = [](const std::string& xml) {
        const auto start = xml.find("<dimension");
        return xml.substr(start, xml.find("/>", start) + 2 - start);
    };
    const std::string xml = sheet("<sheetData/>");
    // E9 and A1 together need A1:E9, wider than the old A1:C2. In the next line B2 is already
    // inside A1:C2 and clearing Z99 writes nothing, so the ref stays.
    EXPECT_EQ(dimension(rewritten(xml, {number("E9", "1"), number("A1", "1")})), "<dimension ref=\"A1:E9\"/>");
    EXPECT_EQ(dimension(rewritten(xml, {number("B2", "1"), clear("Z99")})), "<dimension ref=\"A1:C2\"/>");
    const std::string odd = "<worksheet><dimension ref=\"oops\"/><sheetData/></worksheet>";
    // A ref that does not parse is left as it is rather than replaced.
    EXPECT_EQ(dimension(rewritten(odd, {number("B2", "1")})), "<dimension ref=\"oops\"/>");
    // A dimension that holds the cells keeps its bytes.
    const std::string quoted = "<worksheet><dimension ref='A1:C3' /><sheetData><row r=\"2\"/></sheetData></worksheet>";
    // Clearing a cell that does not exist writes nothing, so the single quotes and the space
    // before /> survive.
    EXPECT_EQ(rewritten(quoted, {clear("B2")}), quoted);
}

TEST(WorksheetRewrite, EmptyContainersOpenForNewCellsAndExtensionListsStayLast) {
    // New elements reuse the x prefix, and text with leading or trailing spaces gets
    // xml:space="preserve". The self-closing sheetData is opened, and row 1 comes first even
    // though B2 was listed before A1.
    EXPECT_EQ(rewritten("<x:worksheet xmlns:x=\"m\"><x:sheetData/></x:worksheet>", {string("B2", " pad "), number("A1", "1")}),
              "<x:worksheet xmlns:x=\"m\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row>"
              "<x:row r=\"2\"><x:c r=\"B2\" t=\"inlineStr\"><x:is><x:t xml:space=\"preserve\"> pad </x:t></x:is></x:c>"
              "</x:row></x:sheetData></x:worksheet>");
    // Writing column 1 widens spans 3:3 to 1:3, and the self-closing row is opened.
    EXPECT_EQ(rewritten("<worksheet><sheetData><row r=\"2\" spans=\"3:3\"/></sheetData></worksheet>", {number("A2", "1")}),
              "<worksheet><sheetData><row r=\"2\" spans=\"1:3\"><c r=\"A2\"><v>1</v></c></row></sheetData></worksheet>");
    // A new cell goes after the last c but before extLst, which stays the row's last child.
    EXPECT_EQ(rewritten("<worksheet><sheetData><row r=\"2\"><c r=\"A2\"/><extLst><ext/></extLst></row></sheetData></worksheet>",
                        {number("B2", "2")}),
              "<worksheet><sheetData><row r=\"2\"><c r=\"A2\"/><c r=\"B2\"><v>2</v></c><extLst><ext/></extLst></row>"
              "</sheetData></worksheet>");
    // Nothing to write: the empty containers stay as they are.
    const std::string untouched = "<worksheet><sheetData><row r=\"2\"/></sheetData></worksheet>";
    EXPECT_EQ(rewritten(untouched, {clear("A2")}), untouched);
    // With no updates at all the bytes come back unchanged.
    EXPECT_EQ(rewritten("<worksheet><sheetData/></worksheet>", {}), "<worksheet><sheetData/></worksheet>");
}

TEST(WorksheetRewrite, TextIsCheckedAndKeepsCarriageReturns) {
    // A carriage return is written as &#13; because XML readers turn a literal CR into LF. The
    // line feed stays literal and & is escaped as usual.
    EXPECT_EQ(rewritten("<worksheet><sheetData/></worksheet>", {string("A1", "a\r\nb&")}),
              "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&#13;\nb&amp;</t></is></c></row>"
              "</sheetData></worksheet>");
    // A control character that XML cannot hold fails the whole rewrite instead of being dropped.
    EXPECT_EQ(rewritten("<worksheet><sheetData/></worksheet>", {string("A1", "bell\x07")}),
              "invalid input: text contains U+0007, which XML cannot hold");
}

TEST(WorksheetRewrite, FormulasAreNeverBroken) {
    // Row 1 holds a shared formula master over A1:A3, a plain formula in B1, and an array formula
    // over C1:D2. A2 is a shared child, and A5 holds a data table over A5:B6.
    const std::string xml = sheet(
        "<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A3\" si=\"0\">B1*2</f><v>2</v></c>"
        "<c r=\"B1\"><f>C1</f><v>1</v></c><c r=\"C1\"><f t=\"array\" ref=\"C1:D2\">E1:F2</f><v>1</v></c>"
        "<c r=\"D1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
        "<c r=\"C2\"><v>3</v></c></row><row r=\"5\"><c r=\"A5\"><f t=\"dataTable\" ref=\"A5:B6\" dt2D=\"0\" r1=\"E1\"/>"
        "<v>0</v></c></row></sheetData>");
    // Every refusal yields exactly this message, so each case only checks whether the output
    // equals it.
    const std::string refused = "invalid input: worksheet cell to update holds a formula";
    // Only plain formulas and shared children may be cleared. Masters, any cell inside an array or
    // data-table range (even one not yet written) and any write of a value are refused. The last
    // case writes just outside every range, which is allowed.
    const struct {
        std::vector<WorkbookCellUpdate> cells;
        bool allowed;
    } cases[] = {
        {{number("B1", "1")}, false},    // plain formula
        {{string("A2", "x")}, false},    // shared formula child
        {{clear("A1")}, false},          // shared formula master
        {{clear("C1")}, false},          // array formula master
        {{number("D1", "1")}, false},    // inside the array range
        {{clear("C2")}, false},
        {{number("D2", "1")}, false},    // a new cell inside the array range
        {{number("B6", "1")}, false},    // a new cell inside the data table
        {{clear("B1")}, true},           // a plain formula may be cleared
        {{clear("A2")}, true},           // and so may a shared formula child
        {{number("E2", "1"), number("C3", "1"), clear("D3")}, true},
    };
    for (const auto& c : cases) {
        const std::string out = rewritten(xml, c.cells);
        // The first update's cell names the case when it fails.
        EXPECT_EQ(out == refused, !c.allowed) << c.cells.front().cell << ": " << out;
    }
    // Nothing of a refused formula reaches an output.
    auto updates = collect_cell_updates({clear("B1")});
    WorksheetCellRewriter rewriter(*updates, nullptr);
    ASSERT_TRUE(rewriter.rewrite(xml));
    // Clearing B1 drops its plain formula, and the rewriter records that it removed one.
    EXPECT_TRUE(rewriter.removed_formula());
}

TEST(WorksheetRewrite, RefusesWorksheetsItCannotPlaceCellsIn) {
    // Each malformed layout has its own message. The cases are a row with no r or with r of 0, a
    // cell with no r, a cell whose row differs from its row element, cells or rows out of order,
    // and truncated or mismatched XML.
    const std::pair<std::string, std::string> cases[] = {
        {"<worksheet><cols/></worksheet>", "invalid input: worksheet has no sheetData"},
        {"<worksheet><sheetData><row><c r=\"A1\"/></row></sheetData></worksheet>", "invalid input: worksheet row has no index"},
        {"<worksheet><sheetData><row r=\"0\"/></sheetData></worksheet>", "invalid input: worksheet row has no index"},
        {"<worksheet><sheetData><row r=\"2\"><c/></row></sheetData></worksheet>",
         "invalid input: worksheet cell has no reference"},
        {"<worksheet><sheetData><row r=\"2\"><c r=\"B3\"/></row></sheetData></worksheet>",
         "invalid input: worksheet cell reference is outside its row"},
        {"<worksheet><sheetData><row r=\"2\"><c r=\"C2\"/><c r=\"A2\"/></row></sheetData></worksheet>",
         "invalid input: worksheet cells are not in ascending order"},
        {"<worksheet><sheetData><row r=\"3\"/><row r=\"2\"/></sheetData></worksheet>",
         "invalid input: worksheet rows are not in ascending order"},
        {"<worksheet><sheetData><row r=\"2\"><c r=\"B2\">", "xml text decode error: unexpected end of XML while rewriting worksheet cells"},
        {"<worksheet><sheetData><row r=\"2\"></c>", "xml error: "},
    };
    // Only the message prefix is checked because the XML error text continues after it. The
    // rewrite is run again to show the actual output on failure.
    for (const auto& [xml, message] : cases)
        EXPECT_TRUE(rewritten(xml, {number("B2", "1")}).starts_with(message)) << xml << " -> " << rewritten(xml, {number("B2", "1")});
}

TEST(WorksheetRewrite, StringsGoToTheSharedStringsWithReferencesCounted) {
    // Item 0 is a, item 1 is rich text, and item 2 is b & c with preserved spaces. The part starts
    // with count 4 and uniqueCount 3.
    const std::string strings_xml =
        "<x:sst xmlns:x=\"m\" count=\"4\" uniqueCount=\"3\"><x:si><x:t>a</x:t></x:si><x:si><x:r><x:t>rich</x:t></x:r></x:si>"
        "<x:si><x:t xml:space=\"preserve\">b &amp; c</x:t></x:si></x:sst>";
    auto strings = SharedStringTable::parse(strings_xml, {"b & c", "rich", "new"});
    ASSERT_TRUE(strings);
    // F1 refers to no string (it has no value): clearing it releases nothing.
    const std::string xml =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
        "<c r=\"F1\" t=\"s\"/></row></sheetData></worksheet>";
    // A1 moves from item 0 to the existing plain item 2. C1 gets new item 3 because rich item 1 is
    // not reused, and D1 and E1 share new item 4. Releases come from A1's old index and B1's, so
    // count becomes 4+4-2 = 6 and uniqueCount 3+2 = 5.
    EXPECT_EQ(rewritten(xml, {string("A1", "b & c"), clear("B1"), string("C1", "rich"), string("D1", "new"),
                              string("E1", "new"), clear("F1")},
                        &*strings),
              "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c><c r=\"B1\"/>"
              "<c r=\"C1\" t=\"s\"><v>3</v></c><c r=\"D1\" t=\"s\"><v>4</v></c><c r=\"E1\" t=\"s\"><v>4</v></c>"
              "<c r=\"F1\"/></row></sheetData></worksheet>");
    // Four references written, two released; a rich item is never reused; new items take the
    // root's prefix and come after every existing item.
    EXPECT_EQ(*strings->rewrite(strings_xml),
              "<x:sst xmlns:x=\"m\" count=\"6\" uniqueCount=\"5\"><x:si><x:t>a</x:t></x:si><x:si><x:r><x:t>rich</x:t>"
              "</x:r></x:si><x:si><x:t xml:space=\"preserve\">b &amp; c</x:t></x:si><x:si><x:t>rich</x:t></x:si>"
              "<x:si><x:t>new</x:t></x:si></x:sst>");
}

}  // namespace
}  // namespace varnex
