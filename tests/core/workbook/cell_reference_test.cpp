/*
 * Checks the cell-reference helpers against tables of expected results. It covers A1-style text
 * parsed into a row and column, positions written back as letters and digits, ranges parsed and
 * printed, and text recognised as a finite number. The round trip walks every column up to
 * kMaxWorksheetColumn, so the letter arithmetic is checked at each carry, not only at sample
 * points.
 */
#include <gtest/gtest.h>

#include "workbook/cell_reference.hpp"

namespace varnex {
namespace {

TEST(CellReference, ParsesLettersThenRowIgnoringDollarsAndCase) {
    // Expected positions are written row first, then column, and nullopt means the text is
    // refused. aB7 is column 1*26+2 = 28, so case does not matter. Dollar signs are skipped
    // wherever they fall, leading zeros in the row are accepted, and a row of 0 is refused.
    const std::pair<const char*, std::optional<CellPosition>> cases[] = {
        {"A1", CellPosition{1, 1}},
        {"B12", CellPosition{12, 2}},
        {"$c$7", CellPosition{7, 3}},
        {"$$A$$1$", CellPosition{1, 1}},
        {"aB7", CellPosition{7, 28}},
        {"Z1", CellPosition{1, 26}},
        {"AA1", CellPosition{1, 27}},
        {"XFD1048576", CellPosition{1048576, 16384}},
        {"B012", CellPosition{12, 2}},
        {"XFE1", std::nullopt},        // past the last column
        {"AAAA1", std::nullopt},       // four letters
        {"A1048577", std::nullopt},    // past the last row
        {"A99999999999", std::nullopt},
        {"A0", std::nullopt},
        {"A", std::nullopt},
        {"1", std::nullopt},
        {"1A", std::nullopt},
        {"A1B", std::nullopt},
        {"", std::nullopt},
        {"A 1", std::nullopt},
        {"A-1", std::nullopt},
        {"A+1", std::nullopt},
        {"É1", std::nullopt},
    };
    // The input text is streamed into each failure message, so a broken case names itself.
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_cell_reference(text), expected) << text;
}

TEST(CellReference, WritesColumnLettersBackForEveryColumn) {
    EXPECT_EQ(cell_reference({7, 28}), "AB7");
    EXPECT_EQ(column_letters(16384), "XFD");
    // ASSERT stops at the first column that fails to round-trip instead of logging thousands of
    // failures. The last column, 16384, writes as XFD, that is 24*676 + 6*26 + 4.
    for (std::uint32_t column = 1; column <= kMaxWorksheetColumn; ++column) {
        const CellPosition cell{3, column};
        ASSERT_EQ(parse_cell_reference(cell_reference(cell)), cell) << column;
    }
}

TEST(CellRange, ParsesEitherCornerOrderAndSpans) {
    // Corners given in any order normalise to top-left then bottom-right, so C1:A4 gives rows 1 to
    // 4 and columns 1 to 3. A single cell is a one-cell range.
    EXPECT_EQ(parse_cell_range("A1:C4"), (CellRange{{1, 1}, {4, 3}}));
    EXPECT_EQ(parse_cell_range("C4:A1"), (CellRange{{1, 1}, {4, 3}}));
    EXPECT_EQ(parse_cell_range("C1:A4"), (CellRange{{1, 1}, {4, 3}}));
    EXPECT_EQ(parse_cell_range("B2"), (CellRange{{2, 2}, {2, 2}}));
    EXPECT_EQ(parse_cell_range("A1:"), std::nullopt);
    EXPECT_EQ(parse_cell_range("A1:C4:D5"), std::nullopt);
    const CellRange range = *parse_cell_range("B2:C3");
    // spanning grows the range to take in a position, so B2:C3 with row 5, column 1 becomes A2:C5.
    // A position already inside leaves the range unchanged, and a one-cell range prints without a
    // colon.
    EXPECT_EQ(cell_range_text(range.spanning({5, 1})), "A2:C5");
    EXPECT_EQ(cell_range_text(range.spanning({2, 2})), "B2:C3");
    EXPECT_EQ(cell_range_text(*parse_cell_range("D4")), "D4");
    // Bounds are inclusive: C3 is the bottom-right corner and counts as inside, while row 4 and
    // column A fall outside.
    EXPECT_TRUE(range.contains({3, 3}));
    EXPECT_FALSE(range.contains({4, 3}));
    EXPECT_FALSE(range.contains({2, 1}));
}

TEST(NumberText, AcceptsTheXmlSchemaFormOfFiniteDoublesOnly) {
    // Overflow past the largest double is refused, but underflow is accepted, so 1e-400 passes
    // while 2e308 fails. 123456789e300 is about 1.23e308, just under the maximum; ten times that
    // is over it.
    for (const char* good : {"0", "3.50", "-1", "+1", ".5", "5.", "-.5", "1e5", "1E+05", "1.5e-3", "007",
                             "1e308", "123456789e300", "-1.7976931348623157e308", "1e-400", "0e99999", "0.000001e-330"})
        EXPECT_TRUE(is_finite_number_text(good)) << good;
    // Whitespace anywhere, special values in any case, hexadecimal, comma decimals, a sign, point
    // or exponent with no digits, and trailing characters including a newline are all refused.
    for (const char* bad : {"", " 1", "1 ", "inf", "-INF", "INF", "NaN", "nan", "abc", "0x10", "1,5", "1.5.2", "e5",
                            ".", "-", "+", "1e", "1e+", "--1", "+-1", "1_000", "1e308x", "2e308", "-1e309",
                            "123456789e301", "1\n"})
        EXPECT_FALSE(is_finite_number_text(bad)) << bad;
}

}  // namespace
}  // namespace varnex
